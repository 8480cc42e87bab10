#pragma once

// The keys of a stored job and how each is read: shared by the reader of a parsed object and the
// reader of the file's bytes, so both read a key alike.
#include "release/model/FanqieUploadJob.h"

#include <QHash>
#include <QJsonValue>

namespace hv::jobfields {

struct FieldReader
{
    QString name;
    // A text field is set directly; any other through read.
    QString FanqieUploadJob::*text = nullptr;
    std::optional<QString> FanqieUploadJob::*optionalText = nullptr;
    void (*read)(FanqieUploadJob &, const QJsonValue &, const QString &key) = nullptr;
    int requiredBit = -1; // the bit of a key that must be present
    int index = 0;        // a bit of its own, for keys given twice

    bool isText() const { return text || optionalText; }
    void setText(FanqieUploadJob &j, QString value) const
    {
        if (text)
            j.*text = std::move(value);
        else
            j.*optionalText = std::move(value);
    }
    // Throws json::DecodeError for a value of the wrong type.
    void apply(FanqieUploadJob &j, const QJsonValue &v) const;
};

const QHash<QString, FieldReader> &fieldReaders();
const QStringList &requiredKeys();
// The bits of every required key.
unsigned allRequired();

// The jobs of a file in the plain form, read from its bytes; nullopt for anything else, which the
// document's reader must judge (FanqieJobsBytes.cpp).
std::optional<FanqieUploadJobList> readJobsFromBytes(QByteArrayView data);

} // namespace hv::jobfields
