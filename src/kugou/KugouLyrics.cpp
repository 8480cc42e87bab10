#include "base/Errors.h"
#include "kugou/KugouClient.h"

#include <QRegularExpression>

namespace hv {

std::optional<QByteArray> KugouClient::strictBase64(const QString &text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    const int padding = text.endsWith(QStringLiteral("==")) ? 2 : text.endsWith(u'=') ? 1 : 0;
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        const QChar c = text[i];
        if (!(c >= u'A' && c <= u'Z') && !(c >= u'a' && c <= u'z') && !(c >= u'0' && c <= u'9') && c != u'+'
            && c != u'/')
            return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

QString KugouClient::cleanLyrics(const QString &text, const QString &title, const QString &artist)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    static const QRegularExpression timeTag(QStringLiteral("\\[(?:\\d{1,3}:)?\\d{1,2}:\\d{1,2}(?:[.:]\\d{1,3})?\\]"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression wordTiming(QStringLiteral("<\\d+(?:,\\d+){1,3}>"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    static const QStringList creditWords{QStringLiteral("作词"), QStringLiteral("填词"), QStringLiteral("作曲"),
                                         QStringLiteral("编曲"), QStringLiteral("制作人"), QStringLiteral("版权")};

    auto isCredit = [](const QString &line) {
        for (const QString &word : creditWords)
            if (line.startsWith(word + u'：') || line.startsWith(word + u':'))
                return true;
        return false;
    };

    QStringList lines;
    for (QString piece : text.split(lineBreaks)) {
        piece.remove(timeTag);
        piece.remove(wordTiming);
        const QString line = piece.trimmed();
        if (line.isEmpty() || line.startsWith(QStringLiteral("[ti:")) || line.startsWith(QStringLiteral("[ar:"))
            || line == title || line == artist || line == u"纯音乐" || line == u"暂无歌词" || isCredit(line)
            || (!lines.isEmpty() && lines.last() == line))
            continue;
        lines.append(line);
    }
    if (lines.size() < 2)
        throw PelloAppError(QStringLiteral("这首参考歌没有可用的完整歌词"));
    return lines.join(u'\n');
}

} // namespace hv
