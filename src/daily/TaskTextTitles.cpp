/*
 * Reads song titles from a text file and takes them off its top, one per key, with a journal that
 * makes a repeated call harmless. consume stores the text before and after the removal in the
 * journal, rewrites the title file, then marks the entry done. A later call with the same key
 * compares the file with those two texts to see how far the earlier one got. This order of saves
 * must be kept.
 */
#include "daily/TaskTextTitles.h"
#include "base/Errors.h"
#include "base/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QStringDecoder>

namespace hv::TaskTextTitles {

namespace {

const QByteArray utf8Bom = "\xEF\xBB\xBF";

// The file's text, strictly decoded; a byte-order mark is kept apart so a rewrite puts it back.
struct FileText
{
    QString text;
    bool bom = false;
};

FileText readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PelloAppError(QStringLiteral("无法读取 TXT 歌名文件：") + file.errorString());
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so without this check a partly read file
    // would pass for a shorter one.
    if (file.error() != QFileDevice::NoError)
        throw PelloAppError(QStringLiteral("无法读取 TXT 歌名文件：") + file.errorString());
    FileText out;
    if (bytes.startsWith(utf8Bom)) {
        out.bom = true;
        bytes.remove(0, utf8Bom.size());
    }
    // Stateless makes a multi-byte character cut off at the end of the file an error instead of
    // something held back for a next call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    out.text = decoder(bytes);
    if (decoder.hasError())
        throw PelloAppError(QStringLiteral("TXT 歌名文件不是有效的 UTF-8 文本"));
    return out;
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// One journal entry. While pending it holds the whole file text before and after the removal; once
// done is set, both texts are dropped.
struct Edit
{
    QString path;
    QString title;
    std::optional<QString> before;
    std::optional<QString> after;
    bool done = false;

    static Edit fromJson(const QJsonObject &o)
    {
        return {json::requiredString(o, QStringLiteral("path")), json::requiredString(o, QStringLiteral("title")),
                json::optString(o, QStringLiteral("before")), json::optString(o, QStringLiteral("after")),
                json::requiredBool(o, QStringLiteral("done"))};
    }
    QJsonObject toJson() const
    {
        QJsonObject o{{QStringLiteral("path"), path}, {QStringLiteral("title"), title}};
        json::put(o, QStringLiteral("before"), before);
        json::put(o, QStringLiteral("after"), after);
        o.insert(QStringLiteral("done"), done);
        return o;
    }
};

using Journal = QMap<QString, Edit>;

// A missing journal is an empty one, but an unreadable one throws. Treating it as empty would make
// finished keys look new, and consume would take a second line for them. For the same reason one
// bad entry fails the whole journal.
Journal loadJournal()
{
    Journal out;
    const QString path = journal();
    if (!QFileInfo::exists(path))
        return out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PelloAppError(QStringLiteral("无法读取 TXT 消费记录：") + file.errorString());
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        throw PelloAppError(QStringLiteral("TXT 消费记录无法解析"));
    const QJsonObject o = doc.object();
    try {
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!it.value().isObject())
                throw json::DecodeError(it.key());
            out.insert(it.key(), Edit::fromJson(it.value().toObject()));
        }
    } catch (const json::DecodeError &) {
        throw PelloAppError(QStringLiteral("TXT 消费记录无法解析"));
    }
    return out;
}

void saveJournal(const Journal &entries)
{
    const QString path = journal();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw PelloAppError(QStringLiteral("无法创建文件夹 ") + folder);
    QJsonObject o;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        o.insert(it.key(), it.value().toJson());
    const QString failure = json::writeAtomically(path, QJsonDocument(o).toJson(QJsonDocument::Compact));
    if (!failure.isEmpty())
        throw PelloAppError(QStringLiteral("TXT 消费记录保存失败：") + failure);
}

} // namespace

QString journal()
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(support).filePath(QStringLiteral("app.halvora.music/txt-title-edits.json"));
}

QStringList read(const QString &path)
{
    const QString text = readText(path).text;
    QStringList titles;
    qsizetype start = 0;
    // Runs one step past the last character so that a final line without a line break is still
    // added. "A\r\n\r\nB" gives A and B; the empty pieces between the breaks are dropped.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i)))
            continue;
        const QString line = text.mid(start, i - start).trimmed();
        if (!line.isEmpty())
            titles.append(line);
        start = i + 1;
    }
    return titles;
}

void consume(const QString &path, const QString &key, const QString &title)
{
    Journal entries = loadJournal();
    const FileText current = readText(path);

    if (!entries.contains(key)) {
        QString normalised = current.text;
        // CRLF is replaced first; otherwise its two characters would become two line breaks.
        normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        normalised.replace(u'\r', u'\n');
        QStringList lines = normalised.split(u'\n');
        const auto first = std::find_if(lines.begin(), lines.end(), [](const QString &l) { return !l.trimmed().isEmpty(); });
        // The line is trimmed but title is not, so title has to come in the trimmed form that
        // read() returns.
        if (first == lines.end() || first->trimmed() != title)
            throw PelloAppError(firstLineMismatch);
        // Blank lines above the title stay. "\r\nA\r\nB" with title A becomes "\nB", so a
        // rewritten file has plain \n breaks.
        lines.erase(first);
        // before keeps the text as read, not the normalised one, because it is compared with a
        // fresh read later.
        entries.insert(key, Edit{path, title, current.text, lines.join(u'\n'), false});
        // Saved before the file is touched. If the process stops after the rewrite, this entry is
        // the only sign that the line is already gone.
        saveJournal(entries);
    }

    const Edit entry = entries.value(key);
    // A key stands for one title in one file; using it again for another pair is refused.
    if (entry.path != path || entry.title != title)
        throw PelloAppError(journalMismatch);
    // Returns even if the same title is on top again, since a duplicate line belongs to another
    // key.
    if (entry.done)
        return;
    // Text equal to before means the removal is still to be done. Text equal to after means an
    // earlier call did it but did not get to mark it, so only the marking below remains.
    if (entry.before && current.text == *entry.before) {
        const QByteArray bytes = (current.bom ? utf8Bom : QByteArray()) + entry.after.value_or(QString()).toUtf8();
        const QString failure = json::writeAtomically(path, bytes);
        if (!failure.isEmpty())
            throw PelloAppError(QStringLiteral("TXT 歌名文件写入失败：") + failure);
    } else if (!(entry.after && current.text == *entry.after)) {
        // The text matches neither state, so it was changed in between, and writing after would
        // overwrite that change.
        throw PelloAppError(editedWhilePending);
    }
    // Marked last. Dropping the two texts keeps the journal from holding a full copy of the file
    // for every finished title.
    entries.insert(key, Edit{path, title, std::nullopt, std::nullopt, true});
    saveJournal(entries);
}

} // namespace hv::TaskTextTitles
