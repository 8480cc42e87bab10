// The jobs file read straight from its bytes, without a parsed document between: at 20,000 jobs
// the document cost as much again as the parse. Only the plain form is read here; on anything else
// (a key given twice, a number with a fraction, text that is not plain UTF-8, a value of the wrong
// type, …) it gives up and the document's reader decides, with its own messages.
#include "base/Json.h"
#include "release/model/FanqieJobFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace hv::jobfields {

namespace {

// Every code point but surrogates, overlong forms and noncharacters.
bool plainUtf8(const uchar *s, const uchar *end)
{
    while (s < end) {
        const uchar c = *s;
        if (c < 0x80) {
            ++s;
            continue;
        }
        int more = 0;
        char32_t cp = 0;
        if ((c & 0xE0) == 0xC0)
            more = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            more = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            more = 3, cp = c & 0x07;
        else
            return false;
        // The lead byte and its followers need more + 1 bytes. With E4 B8 at the end, two bytes
        // are left and more is 2, so the cut-off character is refused before s[2] is read.
        if (end - s <= more)
            return false;
        for (int k = 1; k <= more; ++k) {
            if ((s[k] & 0xC0) != 0x80)
                return false;
            // Each follower adds six bits: E4 B8 AD starts as 4, becomes 0x138, then 0x4E2D.
            cp = (cp << 6) | (s[k] & 0x3F);
        }
        // Indexed by the number of followers: the smallest code point that needs that length. C0
        // 80 decodes to 0, below 0x80, and is refused as overlong. The last mask catches the two
        // final code points of each plane, such as U+1FFFF.
        static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0xFDD0 && cp <= 0xFDEF)
            || (cp & 0xFFFE) == 0xFFFE)
            return false;
        s += more + 1;
    }
    return true;
}

class JobsBytes
{
public:
    explicit JobsBytes(QByteArrayView data) : m_p(data.data()), m_end(data.data() + data.size())
    {
        const QHash<QString, FieldReader> &readers = fieldReaders();
        // The pointers lead into the static table of fieldReaders(), which is const and lives as
        // long as the program. The names become bytes so that a raw key can be looked up without
        // making a QString.
        for (auto it = readers.cbegin(); it != readers.cend(); ++it)
            m_byName.insert(it.key().toLatin1(), &it.value());
    }

    bool read(FanqieUploadJobList &jobs)
    {
        if (!take('['))
            return false;
        if (take(']'))
            return atEnd();
        // A comma must be followed by another object, so a trailing comma before the bracket fails
        // at take('{').
        do {
            FanqieUploadJob job;
            if (!take('{') || !object(job))
                return false;
            jobs.append(std::move(job));
        } while (take(','));
        // Bytes other than white space after the closing bracket make the whole read fail.
        return take(']') && atEnd();
    }

private:
    void space()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    bool take(char c)
    {
        space();
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }
    bool atEnd()
    {
        space();
        return m_p == m_end;
    }

    // After the opening brace.
    bool object(FanqieUploadJob &job)
    {
        // Two masks: required collects the requiredBit of keys with a value, seen the index of
        // every known key met, null or not. An empty object leaves required at 0 and fails the
        // last test.
        unsigned required = 0;
        quint64 seen = 0;
        if (!take('}')) {
            do {
                space();
                QByteArrayView key;
                if (!name(&key))
                    return false;
                if (!take(':'))
                    return false;
                space();
                // Wraps the key's bytes without copying them, for this lookup only; an unknown key
                // gives a null pointer.
                const FieldReader *field = m_byName.value(QByteArray::fromRawData(key.data(), key.size()));
                if (!field) {
                    if (!skip(0))
                        return false;
                    // In a do-while, continue goes to the take(',') test, so the comma after an
                    // ignored value is still consumed.
                    continue;
                }
                // One bit per field: a table grown past 64 leaves the file to the document's reader.
                if (field->index >= 64 || (seen & (quint64(1) << field->index)))
                    return false;
                // Set before the value is read, so a key given first as null and then with a text
                // also counts as given twice.
                seen |= quint64(1) << field->index;
                bool absent = false;
                if (!value(job, *field, &absent))
                    return false;
                // A null is treated as a missing key, as in FanqieUploadJob::fromJson: a required
                // one leaves its bit clear and the job is refused.
                if (!absent && field->requiredBit >= 0)
                    required |= 1u << field->requiredBit;
            } while (take(','));
            if (!take('}'))
                return false;
        }
        return required == allRequired();
    }

    // A key without escapes (every key of a job is plain).
    bool name(QByteArrayView *key)
    {
        if (m_p == m_end || *m_p != '"')
            return false;
        const char *start = ++m_p;
        while (m_p < m_end && *m_p != '"') {
            const uchar c = uchar(*m_p);
            // An escape could spell a known key in other bytes, which the byte lookup would miss
            // and pass over as unknown. Giving up leaves such a key to the document's reader.
            if (c == '\\' || c < 0x20 || c >= 0x80)
                return false;
            ++m_p;
        }
        if (m_p == m_end)
            return false;
        *key = QByteArrayView(start, m_p - start);
        ++m_p;
        return true;
    }

    // Expects m_p on the value's first byte, which object() ensures by skipping space. Whatever
    // fails here, the half-filled job is dropped with the whole list, so a field may be set before
    // its value is fully checked.
    bool value(FanqieUploadJob &job, const FieldReader &field, bool *absent)
    {
        if (m_p == m_end)
            return false;
        try {
            switch (*m_p) {
            case '"': {
                QString text;
                if (!string(&text))
                    return false;
                // Text goes straight into the member; another field gets it as a QJsonValue, and
                // its reader throws if it wants a different type.
                if (field.isText())
                    field.setText(job, std::move(text));
                else
                    field.apply(job, QJsonValue(text));
                return true;
            }
            case 'n':
                *absent = true;
                return word("null");
            case 't':
                // Applied before the word is compared: a misspelt literal returns false on the
                // next line, and the job is dropped.
                field.apply(job, true);
                return word("true");
            case 'f':
                field.apply(job, false);
                return word("false");
            case '{':
            case '[': {
                // Lists and objects (singers, profile, bindings) are few: the document's reader reads them.
                const char *start = m_p;
                // Moves m_p past the matching bracket, which gives the end of the slice to parse,
                // and puts the texts inside through the same checks as the rest of the file.
                if (!skip(0))
                    return false;
                QJsonParseError error;
                const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(start, m_p - start), &error);
                if (error.error != QJsonParseError::NoError)
                    return false;
                // The first byte was a brace or a bracket, so what is not an array is an object.
                field.apply(job, doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
                return true;
            }
            default: {
                QJsonValue n;
                if (!number(&n))
                    return false;
                field.apply(job, n);
                return true;
            }
            }
        } catch (const json::DecodeError &) {
            // A wrong type is not reported here; the document's reader meets it again and words
            // the error.
            return false;
        }
    }

    bool word(const char *w)
    {
        const qsizetype n = qstrlen(w);
        // The length is tested first so the comparison stays inside the buffer. Letters after the
        // word, as in nullx, are left in place and fail at the next take().
        if (m_end - m_p < n || qstrncmp(m_p, w, n) != 0)
            return false;
        m_p += n;
        return true;
    }

    // A number as the document's reader makes it: whole numbers that fit as integers, the rest as
    // doubles, both converted by Qt's own conversion.
    bool number(QJsonValue *out)
    {
        const char *start = m_p;
        const auto digits = [&] {
            const char *from = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            return m_p > from;
        };
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        // A leading zero stands alone: in 012 only the 0 is taken, and the 1 then fails where a
        // comma or a closing bracket is expected.
        if (m_p < m_end && *m_p == '0')
            ++m_p;
        else if (!digits())
            return false;
        bool whole = true;
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            whole = false;
            if (!digits())
                return false;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            whole = false;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (!digits())
                return false;
        }
        const QByteArray text = QByteArray::fromRawData(start, m_p - start);
        bool ok = false;
        if (whole) {
            // 9223372036854775807 still fits; one more does not, and falls through to the double
            // below.
            const qint64 n = text.toLongLong(&ok);
            if (ok) {
                *out = QJsonValue(n);
                return true;
            }
        }
        // A number beyond the range of a double, such as 1e999, makes the read fail.
        const double d = text.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return false;
        *out = QJsonValue(d);
        return true;
    }

    static int hex(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    bool unit(char16_t *out)
    {
        if (m_end - m_p < 4)
            return false;
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hex(m_p[i]);
            if (h < 0)
                return false;
            // For 4e2d, v goes 4, 78, 1250, 20013, which is 0x4E2D.
            v = v * 16 + h;
        }
        m_p += 4;
        *out = char16_t(v);
        return true;
    }

    // A text in quotes, into *out (nullptr: checked only).
    bool string(QString *out)
    {
        // The caller has checked that m_p is on the opening quote. This first loop looks for the
        // closing quote or a backslash; a text without escapes is then converted in one piece.
        const char *start = ++m_p;
        bool escaped = false;
        while (m_p < m_end && *m_p != '"') {
            const uchar c = uchar(*m_p);
            if (c < 0x20)
                return false;
            if (c == '\\') {
                // m_p stays on the backslash and the run below begins at start, so the part
                // already scanned is not lost.
                escaped = true;
                break;
            }
            ++m_p;
        }
        if (!escaped) {
            // Reaching the end of the data means the closing quote is missing.
            if (m_p == m_end || !plainUtf8(reinterpret_cast<const uchar *>(start), reinterpret_cast<const uchar *>(m_p)))
                return false;
            if (out)
                *out = QString::fromUtf8(start, m_p - start);
            ++m_p;
            return true;
        }
        // With escapes: the runs between them, and each escape.
        QString text;
        const char *run = start;
        // Appends the bytes from run up to m_p, which holds no escape. The run is empty when two
        // escapes stand side by side, and then adds nothing.
        const auto flush = [&] {
            if (!plainUtf8(reinterpret_cast<const uchar *>(run), reinterpret_cast<const uchar *>(m_p)))
                return false;
            // fromUtf8 takes a U+FEFF that opens its input for a byte order mark and drops it; in a
            // text with escapes the document's reader keeps every one.
            while (m_p - run >= 3 && QByteArrayView(run, 3) == "\xEF\xBB\xBF") {
                // A loop because, once one mark is cut off, a second would open the rest and be
                // dropped in turn.
                text += QChar(0xFEFF);
                run += 3;
            }
            text += QString::fromUtf8(run, m_p - run);
            return true;
        };
        while (true) {
            if (m_p == m_end)
                return false;
            const uchar c = uchar(*m_p);
            if (c == '"') {
                if (!flush())
                    return false;
                ++m_p;
                break;
            }
            if (c < 0x20)
                return false;
            if (c != '\\') {
                ++m_p;
                continue;
            }
            // The run is flushed while m_p is still on the backslash, which keeps the backslash
            // out of the text. Data that ends right after it fails.
            if (!flush() || ++m_p == m_end)
                return false;
            const char e = *m_p++;
            switch (e) {
            case '"': text += u'"'; break;
            case '\\': text += u'\\'; break;
            case '/': text += u'/'; break;
            case 'b': text += u'\b'; break;
            case 'f': text += u'\f'; break;
            case 'n': text += u'\n'; break;
            case 'r': text += u'\r'; break;
            case 't': text += u'\t'; break;
            case 'u': {
                char16_t first = 0, second = 0;
                if (!unit(&first))
                    return false;
                // Left to the document's reader: lone halves, nul and noncharacters.
                if (QChar::isLowSurrogate(first) || first == 0 || (first >= 0xFDD0 && first <= 0xFDEF) || first >= 0xFFFE)
                    return false;
                if (QChar::isHighSurrogate(first)) {
                    if (!word("\\u") || !unit(&second) || !QChar::isLowSurrogate(second))
                        return false;
                    text += QChar(first);
                    text += QChar(second);
                } else {
                    text += QChar(first);
                }
                break;
            }
            default: return false;
            }
            run = m_p;
        }
        if (out)
            *out = std::move(text);
        return true;
    }

    // Any value, checked as the document's reader would and passed over.
    bool skip(int depth)
    {
        space();
        // Bounds the recursion: the outermost value has depth 0, each list or object around a
        // value adds one, and a value at depth 65 fails.
        if (m_p == m_end || depth > 64)
            return false;
        switch (*m_p) {
        case '"': return string(nullptr);
        case 'n': return word("null");
        case 't': return word("true");
        case 'f': return word("false");
        case '{':
            ++m_p;
            if (take('}'))
                return true;
            do {
                space();
                // string() steps over its first byte unchecked, so the quote is tested before the
                // call. Unlike name(), this accepts escapes in keys, since nested keys are not
                // looked up here.
                if (m_p == m_end || *m_p != '"' || !string(nullptr) || !take(':') || !skip(depth + 1))
                    return false;
            } while (take(','));
            return take('}');
        case '[':
            ++m_p;
            if (take(']'))
                return true;
            do {
                if (!skip(depth + 1))
                    return false;
            } while (take(','));
            return take(']');
        default: {
            QJsonValue n;
            // Whatever starts no other kind must be a number. A bracket that follows a trailing
            // comma ends up here too and fails.
            return number(&n);
        }
        }
    }

    // Both point into the caller's bytes, which must outlive this object. m_p is not moved back
    // after a failure, so one false ends the whole read.
    const char *m_p;
    const char *m_end;
    QHash<QByteArray, const FieldReader *> m_byName;
};

} // namespace

std::optional<FanqieUploadJobList> readJobsFromBytes(QByteArrayView data)
{
    FanqieUploadJobList jobs;
    // Jobs read before the failure are dropped, so the caller gets the full list or nothing.
    if (!JobsBytes(data).read(jobs))
        return std::nullopt;
    return jobs;
}

} // namespace hv::jobfields
