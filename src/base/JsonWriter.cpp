/*
 * Builds JSON text directly, with one writer object per JSON object. Each member method first
 * records its key and the current end of the shared value buffer through begin, then appends its
 * value there, so the values lie one after another in call order. finishInto works out their
 * lengths from those positions, sorts the entries if asked, and joins keys and values into the
 * caller's buffer. It then empties the writer, which can be filled again with the same options.
 */
#include "base/JsonWriter.h"
#include "base/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <string_view>

namespace hv::json {

namespace {

// Copies unescaped stretches in one piece and stops only at a quote, a backslash or a byte below
// 0x20. The cast to unsigned matters: bytes of multi-byte UTF-8 characters are 0x80 and up and
// must not compare as negative.
void appendQuotedUtf8(QByteArray &out, QByteArrayView utf8)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    qsizetype clean = 0; // start of the run not yet copied
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto u = static_cast<unsigned char>(utf8[i]);
        if (u >= 0x20 && u != '"' && u != '\\')
            continue;
        out.append(utf8.data() + clean, i - clean);
        clean = i + 1;
        switch (u) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 0xf];
        }
    }
    out.append(utf8.data() + clean, utf8.size() - clean);
    out += '"';
}

} // namespace

void appendQuoted(QByteArray &out, const QString &text) { appendQuotedUtf8(out, text.toUtf8()); }

// QJsonDocument holds an array or an object at the top, so a lone value is wrapped in an array and
// the two brackets are cut off again: [0.1] gives 0.1.
QByteArray compactText(const QJsonValue &value)
{
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

QString jsString(const QString &text) { return QString::fromUtf8(compactText(QJsonValue(text))); }

// Must run before the value's text is appended, since it notes where that text starts. The size
// stays 0 until finishInto. The key is only a view, so its characters must live until then.
// Nothing looks for an earlier entry with the same key.
void ObjectWriter::begin(QLatin1StringView key) { m_entries.append({key, m_values.size(), 0}); }

void ObjectWriter::string(QLatin1StringView key, const QString &value)
{
    begin(key);
    appendQuoted(m_values, value);
}

void ObjectWriter::boolean(QLatin1StringView key, bool value)
{
    begin(key);
    m_values += value ? "true" : "false";
}

void ObjectWriter::integer(QLatin1StringView key, qint64 value)
{
    begin(key);
    m_values += QByteArray::number(value);
}

// Qt's JSON writer turns NaN and infinity into null.
void ObjectWriter::number(QLatin1StringView key, double value)
{
    begin(key);
    m_values += compactText(value);
}

void ObjectWriter::date(QLatin1StringView key, const QDateTime &value)
{
    begin(key);
    appendQuotedUtf8(m_values, formatIsoDate(value).toLatin1());
}

void ObjectWriter::strings(QLatin1StringView key, const QStringList &value)
{
    begin(key);
    m_values += '[';
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (i)
            m_values += separator();
        appendQuoted(m_values, value[i]);
    }
    m_values += ']';
}

void ObjectWriter::integers(QLatin1StringView key, const QList<qint64> &value)
{
    begin(key);
    m_values += '[';
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (i)
            m_values += separator();
        m_values += QByteArray::number(value[i]);
    }
    m_values += ']';
}

void ObjectWriter::stringMap(QLatin1StringView key, const QMap<QString, QString> &value)
{
    begin(key);
    m_values += '{';
    const char *colon = m_options.layout == Layout::Compact ? ":" : ": ";
    for (auto it = value.begin(); it != value.end(); ++it) { // QMap iterates in key order
        if (it != value.begin())
            m_values += separator();
        appendQuoted(m_values, it.key());
        m_values += colon;
        appendQuoted(m_values, it.value());
    }
    m_values += '}';
}

// The nested text stays compact even when this object is indented.
void ObjectWriter::value(QLatin1StringView key, const QJsonValue &value)
{
    begin(key);
    m_values += compactText(value);
}

// The text goes in unchecked, so it must be exactly one complete JSON value.
void ObjectWriter::raw(QLatin1StringView key, const QByteArray &text)
{
    begin(key);
    m_values += text;
}

void ObjectWriter::finishInto(QByteArray &out)
{
    // A value ends where the next one starts, so this must run before the sort changes who is
    // next. With starts 0, 3 and 7 and a buffer of 12 bytes, the sizes are 3, 4 and 5.
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        m_entries[i].size = (i + 1 < m_entries.size() ? m_entries[i + 1].at : m_values.size()) - m_entries[i].at;
    if (m_options.order == Order::Sorted)
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry &a, const Entry &b) {
                      return std::string_view(a.key.data(), size_t(a.key.size())) < std::string_view(b.key.data(), size_t(b.key.size()));
                  });

    const bool indented = m_options.layout == Layout::Indented;
    // At depth 1 members are indented by four spaces and the closing brace by two. The opening
    // brace gets no indentation, so the caller places it.
    const QByteArray inner = indented ? '\n' + QByteArray(2 * (m_options.depth + 1), ' ') : QByteArray();
    out += '{';
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        if (i)
            out += ',';
        out += inner;
        appendQuotedUtf8(out, QByteArrayView(e.key.data(), e.key.size()));
        out += indented ? ": " : ":";
        out.append(m_values.constData() + e.at, e.size);
    }
    // An object without members stays {} in both layouts.
    if (indented && !m_entries.isEmpty()) {
        out += '\n';
        out += QByteArray(2 * m_options.depth, ' ');
    }
    out += '}';
    m_entries.clear();
    m_values.clear();
}

QByteArray ObjectWriter::finish()
{
    QByteArray out;
    finishInto(out);
    return out;
}

} // namespace hv::json
