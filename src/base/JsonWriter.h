#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QVarLengthArray>
#include <optional>
#include <type_traits>

namespace hv::json {

// Writes one JSON object straight to text, for stored lists that are written often: building
// QJsonObjects for thousands of records costs more than the whole write. Keys are the callers'
// ASCII field names. Absent optional fields are left out, never written as null.
//   ObjectWriter w({ObjectWriter::Order::Sorted, ObjectWriter::Layout::Indented, 1});
//   w.string(QLatin1StringView("id"), r.id);
//   w.optional(QLatin1StringView("error"), r.error, &ObjectWriter::string);
//   w.finishInto(out);
class ObjectWriter
{
public:
    enum class Order { AsWritten, Sorted };     // Sorted: byte order of the keys, as QJsonObject has them
    enum class Layout { Compact, Indented };    // Indented: one member a line, arrays on the member's line
    struct Options
    {
        Order order = Order::AsWritten;
        Layout layout = Layout::Compact;
        int depth = 0; // nesting level of the object, for the indentation of its closing brace
    };

    ObjectWriter() = default;
    explicit ObjectWriter(Options options) : m_options(options) {}

    void string(QLatin1StringView key, const QString &value);
    void boolean(QLatin1StringView key, bool value);
    void integer(QLatin1StringView key, qint64 value);
    void number(QLatin1StringView key, double value);
    // ISO 8601 to the second in UTC, "2025-01-31T08:05:09Z".
    void date(QLatin1StringView key, const QDateTime &value);
    void strings(QLatin1StringView key, const QStringList &value);
    void integers(QLatin1StringView key, const QList<qint64> &value);
    void stringMap(QLatin1StringView key, const QMap<QString, QString> &value);
    // Qt's compact form of any value (nested objects that have no writer of their own).
    void value(QLatin1StringView key, const QJsonValue &value);
    // A value already written as JSON text.
    void raw(QLatin1StringView key, const QByteArray &text);

    // The member only when present: write is one of the members above, or a callable that turns
    // the value into JSON text.
    template<typename T, typename Write>
    void optional(QLatin1StringView key, const std::optional<T> &value, Write write)
    {
        if (!value)
            return;
        if constexpr (std::is_member_function_pointer_v<Write>)
            (this->*write)(key, *value);
        else
            raw(key, write(*value));
    }

    void finishInto(QByteArray &out);
    QByteArray finish();

private:
    struct Entry
    {
        QLatin1StringView key;
        qsizetype at;
        qsizetype size;
    };
    void begin(QLatin1StringView key);
    const char *separator() const { return m_options.layout == Layout::Compact ? "," : ", "; }

    Options m_options;
    QByteArray m_values; // every value's text, one after the other
    QVarLengthArray<Entry, 40> m_entries;
};

// A JSON string literal (quotes included), UTF-8.
void appendQuoted(QByteArray &out, const QString &text);
// Qt's own compact text of one value (numbers in the shortest form that reads back exactly).
QByteArray compactText(const QJsonValue &value);
// A text as a double-quoted script string literal with JSON escaping, for page calls built as text.
QString jsString(const QString &text);

} // namespace hv::json
