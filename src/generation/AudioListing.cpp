/*
 * Lists the audio in a folder and puts names and records in order. The raw entries come back
 * unsorted with hidden ones included; audioFiles narrows them by name alone, and a caller that
 * needs an order sorts afterwards. Both name sorts go through nameLess and one shared collator, so
 * they agree on what comes first.
 */
#include "generation/AudioListing.h"
#include "base/UserLocale.h"

#include <QCollator>
#include <QDir>
#include <algorithm>

namespace hv::AudioListing {

const QStringList &audioExtensions()
{
    static const QStringList list{QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("wav"),
                                  QStringLiteral("flac"), QStringLiteral("aac")};
    return list;
}

bool isHiddenName(const QString &name) { return name.startsWith(u'.'); }

bool hasAudioExtension(const QString &name)
{
    // Only the text after the last dot counts: "a.b.MP3" gives "mp3" and matches, while "song."
    // gives an empty suffix and does not.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && audioExtensions().contains(name.mid(dot + 1).toLower());
}

QFileInfoList entries(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    // Hidden entries are included; callers decide what a hidden name means for them.
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Unsorted);
}

QStringList audioFiles(const QString &folder)
{
    QStringList out;
    for (const QFileInfo &info : entries(folder))
        if (!isHiddenName(info.fileName()) && hasAudioExtension(info.fileName()))
            out << info.absoluteFilePath();
    return out;
}

static const QCollator &collator()
{
    // Built once, on the first call, so a later change of the user's locale does not reach it.
    static const QCollator c = [] {
        // The C locale collates bytewise without numeric runs; userLocale() falls back to the UI's own language.
        QCollator made(userLocale());
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return c;
}

bool nameLess(const QString &a, const QString &b) { return collator().compare(a, b) < 0; }

void sortByName(QStringList &paths)
{
    // Only the last path part is compared. Names that differ just in case compare equal, and the
    // stable sort leaves those in their incoming order.
    std::stable_sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        return nameLess(QFileInfo(a).fileName(), QFileInfo(b).fileName());
    });
}

void sortByName(QFileInfoList &infos)
{
    std::stable_sort(infos.begin(), infos.end(),
                     [](const QFileInfo &a, const QFileInfo &b) { return nameLess(a.fileName(), b.fileName()); });
}

void sortNewestFirst(GenerationRecordList &records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const GenerationRecord &a, const GenerationRecord &b) { return a.startedAt > b.startedAt; });
}

QStringList existing(const QStringList &paths)
{
    QStringList out;
    for (const QString &p : paths)
        if (QFileInfo::exists(p))
            out << p;
    return out;
}

} // namespace hv::AudioListing
