// The release manager's side of the page-script bridge: form data, the song row and its binding
// proof, the upload page's readiness and the artist check.

#include "release/model/FanqieUploadManager.h"
#include "release/upload/ArtistBindingCheck.h"
#include "release/upload/UploadPageReadiness.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace hv {

UploadFormData FanqieUploadManager::uploadFormData(const FanqieUploadJob &job, bool filesOnly) const
{
    UploadFormData d;
    d.jobID = job.id;
    d.title = job.title;
    d.artist = job.musicianName.value_or(artist());
    d.musicianID = job.musicianID.value_or(selectedMusicianID());
    QJsonArray singers;
    for (const FanqieMusician &singer : job.additionalSingers.value_or(QList<FanqieMusician>{}))
        singers.append(singer.toJson());
    d.additionalSingersJSON = QString::fromUtf8(QJsonDocument(singers).toJson(QJsonDocument::Compact));
    const FanqieMusicProfile profile = job.releaseProfile.value_or(FanqieMusicProfile{lyricist(), composer(), producer(), {}, {}});
    d.lyricist = profile.lyricist;
    d.composer = profile.composer;
    d.producer = profile.producer;
    d.filesOnly = filesOnly;
    if (job.accountID) {
        for (const FanqieAccount &account : accounts())
            if (account.id == *job.accountID) {
                d.accountName = account.portalName;
                break;
            }
    }
    d.useAccountSelf = job.useAccountSelf.value_or(useAccountSelf());
    d.isAIWork = job.isAIWork.value_or(isAIWork());
    return d;
}

QCoro::Task<int> FanqieUploadManager::prepareForm(FanqieUploadJob job, bool filesOnly)
{
    QPointer self(this);
    const UploadFormData data = uploadFormData(job, filesOnly);
    const PageBridge::Prepared prepared = co_await m_pageBridge.prepare(data);
    if (filesOnly)
        co_return prepared.row;
    if (!self || !prepared.proof || !m_stores.jobs.find(job.id))
        throw UploadError(QStringLiteral("无法保存词曲与歌手的实际绑定 ID，请核对表单"));
    m_stores.jobs.update(job.id, [&](FanqieUploadJob &stored) { stored.artistBindingIDs = *prepared.proof; });
    persist();
    co_return prepared.row;
}

void FanqieUploadManager::inspectArtistBindings()
{
    if (isWorking())
        return;
    [](QPointer<FanqieUploadManager> self) -> QCoro::Task<> {
        const QString folder = QFileInfo(jobsURL()).absolutePath();
        const QString outcome = co_await artistcheck::run(self->m_pageBridge, folder);
        if (self)
            self->setMessage(outcome);
    }(this);
}

} // namespace hv
