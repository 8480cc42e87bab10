#pragma once

#include <QString>
#include <QStringList>

namespace hv {

// The title file of a daily plan: one title per line, the next title always on the first non-empty line.
// Removing a title is made safe against crashes by a journal that records every removal before and after
// the file is rewritten, so a song retried after an interruption never removes a second line.
namespace TaskTextTitles {

inline const QString journalMismatch = QStringLiteral("TXT 消费记录与任务不一致");
inline const QString firstLineMismatch = QStringLiteral("TXT 首行与本批歌名不一致或已用完；文件保留");
inline const QString editedWhilePending = QStringLiteral("TXT 在消费过程中被修改，未删除歌名");

// The file's titles in file order: lines split at every line break, trimmed, empty ones dropped.
// Throws when the file cannot be read or is not valid UTF-8.
QStringList read(const QString &path);

// Removes title from the top of the file once per key. Throws one of the three texts above or the
// file's and the journal's own errors; a throw means this call removed nothing.
void consume(const QString &path, const QString &key, const QString &title);

// <Application Support>/app.halvora.music/txt-title-edits.json
QString journal();

} // namespace TaskTextTitles

} // namespace hv
