#pragma once

#include "base/RecordStore.h"
#include "base/Settings.h"

namespace hv {

// The used-topic history (request id -> topic key, one entry per song made) in a JSON file of its
// own beside the records: it grows with every song, so it is kept out of the settings file, which
// Qt reads whole at every start.
class UsedTopicStore : public StoreBase
{
public:
    struct Read
    {
        enum class Outcome { Missing, Read, Damaged } outcome = Outcome::Missing;
        StringMap entries; // when damaged, the entries that could still be read
    };

    explicit UsedTopicStore(QObject *parent = nullptr) : StoreBase(parent) {}
    ~UsedTopicStore() override { flushAtEnd(); }

    // Any thread.
    static Read read(const QString &path);

    StringMap &entries() { return m_entries; }
    const StringMap &entries() const { return m_entries; }

protected:
    Snapshot snapshot() override;

private:
    StringMap m_entries;
};

} // namespace hv
