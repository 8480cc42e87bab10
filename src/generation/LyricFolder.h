#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace hv::LyricFolder {

struct Listing
{
    QStringList files;            // paths, in file-browser order of their names
    std::optional<QString> error; // the system's description when the folder cannot be listed
};

// The lyric files directly in a folder: extension "txt" in any case, name not starting with ".".
// Entries are chosen by name alone; sub-folders are not entered.
Listing list(const QString &folder);

// How many songs a batch submits: "全部", empty or any text other than a decimal integer means all.
qsizetype limitFor(const QString &countOption, qsizetype available);

} // namespace hv::LyricFolder
