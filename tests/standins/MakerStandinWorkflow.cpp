#include "MakerStandin.h"

#include <QUrlQuery>

namespace hv::test {

namespace {
QJsonObject detail(const QString &text) { return {{QStringLiteral("detail"), text}}; }

QJsonObject themeJson(const MakerWorkflow::Theme &t)
{
    QJsonObject o{{QStringLiteral("id"), t.id},
                  {QStringLiteral("title"), t.title},
                  {QStringLiteral("direction"), t.direction},
                  {QStringLiteral("promptSeed"), t.promptSeed},
                  {QStringLiteral("category"), t.category}};
    // The key is present for unused themes too, with null as its value, so a client can tell
    // "unused" from a missing field.
    o.insert(QStringLiteral("used_at"), t.usedAt ? QJsonValue(*t.usedAt) : QJsonValue(QJsonValue::Null));
    return o;
}
} // namespace

// Numbers come from themesMade, which runs on across calls and isn't lowered by deletions: after
// theme-1 and theme-2, deleting theme-2 and adding one more gives theme-3. Ids are therefore not
// reused.
void MakerWorkflow::addThemes(int n, const QString &category)
{
    for (int i = 0; i < n; ++i) {
        ++themesMade;
        themes.append({QStringLiteral("theme-%1").arg(themesMade), QStringLiteral("主题 %1").arg(themesMade),
                       QStringLiteral("方向 %1").arg(themesMade), QStringLiteral("题材种子 %1").arg(themesMade),
                       category, std::nullopt});
    }
}

void MakerStandin::installWorkflowRoutes()
{
    // The handlers capture this reference by reference, which binds them to the member itself and
    // not to the local name, so they can use it after this function has returned.
    MakerWorkflow &w = workflow;

    // The order of the checks matters: a repeated request id is looked up before the balance, so a
    // client that lost the first answer still gets it when its points have since run out.
    route(QStringLiteral("POST /v1/workflow/lyrics"), [this, &w](const StandinRequest &r) {
        if (!authorised(r))
            return unauthorised();
        const QJsonObject body = r.json();
        const QString requestID = body.value(u"request_id").toString();
        // Without an id a repeat couldn't be recognised, so the order is refused before anything
        // is charged.
        if (requestID.isEmpty())
            return StandinReply::json(detail(QStringLiteral("缺少 request_id")), 422);
        if (w.lyricAnswers.contains(requestID)) // a repeated order is answered, not charged again
            return StandinReply::json(w.lyricAnswers.value(requestID));
        // The refusal isn't stored under the request id, so the same id can succeed once the
        // balance is high enough.
        if (balance < pricePerLyric)
            return StandinReply::json(detail(QStringLiteral("积分不足")), 402);
        balance -= pricePerLyric;
        const bool original = body.value(u"mode").toString() == u"original";
        // Mode "original" keeps the given title; any other mode puts a prefix before it, so "晚风"
        // becomes "新·晚风".
        QString title = original ? body.value(u"original_title").toString() : QStringLiteral("新·")
                                                                                 + body.value(u"original_title").toString();
        // Without an original title the result is empty or the bare prefix, depending on the mode;
        // the first 12 characters of the topic then serve as the title.
        if (title.isEmpty() || title == u"新·")
            title = body.value(u"topic").toString().left(12);
        // The balance in here is the one after the charge. As the whole answer is stored, a repeat
        // shows that same balance even if other orders have been paid since.
        const QJsonObject answer{
            {QStringLiteral("title"), title},
            {QStringLiteral("lyrics"), QStringLiteral("[Verse]\n%1\n[Chorus]\n%1").arg(body.value(u"topic").toString())},
            {QStringLiteral("stylePrompt"), body.value(u"style").toString() + QStringLiteral(", piano")},
            {QStringLiteral("balance"), balance},
            {QStringLiteral("charge"), pricePerLyric}};
        w.lyricAnswers.insert(requestID, answer);
        return StandinReply::json(answer);
    });

    route(QStringLiteral("GET /v1/workflow/lyric-templates"), [this, &w](const StandinRequest &r) {
        if (!authorised(r))
            return unauthorised();
        return StandinReply::json(QJsonObject{{QStringLiteral("items"), w.lyricTemplates}});
    });

    // Filters first, then cuts out a page: "total" and "pages" describe the matching themes, while
    // "counts" describes the whole library.
    route(QStringLiteral("GET /v1/workflow/inspirations"), [this, &w](const StandinRequest &r) {
        if (!authorised(r))
            return unauthorised();
        const QString q = r.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
        const QString category = r.query.queryItemValue(QStringLiteral("category"), QUrl::FullyDecoded);
        const bool onlyUnused = r.query.queryItemValue(QStringLiteral("only_unused")) == u"true";
        QList<MakerWorkflow::Theme> matching;
        qint64 used = 0;
        for (const auto &t : std::as_const(w.themes)) {
            // Counted before any filter can skip the theme, so that used and remaining add up to
            // the library's size.
            used += t.usedAt ? 1 : 0;
            if ((onlyUnused && t.usedAt) || (!category.isEmpty() && t.category != category))
                continue;
            // The search is case-sensitive and looks in the title and the prompt seed; a match in
            // the direction alone isn't found.
            if (!q.isEmpty() && !t.title.contains(q) && !t.promptSeed.contains(q))
                continue;
            matching.append(t);
        }
        // Rounds up: 41 matches at 20 a page give (41 + 19) / 20 = 3 pages. No match still counts
        // as one page.
        const qint64 pages = std::max<qint64>(1, (matching.size() + w.themePageSize - 1) / w.themePageSize);
        // A missing, unreadable or negative page number becomes page 1.
        const qint64 page = std::max<qint64>(1, r.query.queryItemValue(QStringLiteral("page")).toLongLong());
        QJsonArray items;
        // Page 3 of 41 matches runs from index 40 to 40. A page beyond the end starts past the
        // limit and gives an empty list, not an error.
        for (qint64 i = (page - 1) * w.themePageSize; i < std::min<qint64>(matching.size(), page * w.themePageSize); ++i)
            items.append(themeJson(matching[i]));
        return StandinReply::json(QJsonObject{
            {QStringLiteral("items"), items},
            {QStringLiteral("page"), page},
            {QStringLiteral("pages"), pages},
            {QStringLiteral("total"), qint64(matching.size())},
            {QStringLiteral("counts"), QJsonObject{{QStringLiteral("total"), qint64(w.themes.size())},
                                                   {QStringLiteral("used"), used},
                                                   {QStringLiteral("remaining"), qint64(w.themes.size()) - used}}},
            {QStringLiteral("categories"), QJsonArray::fromStringList(w.themeCategories)}});
    });

    route(QStringLiteral("POST /v1/workflow/inspirations/delete"), [this, &w](const StandinRequest &r) {
        if (!authorised(r))
            return unauthorised();
        const QJsonArray ids = r.json().value(u"ids").toArray();
        const qsizetype before = w.themes.size();
        // Ids that name no theme are ignored; the answer's count comes from the change in size, so
        // it covers only themes really removed.
        w.themes.removeIf([&](const MakerWorkflow::Theme &t) { return ids.contains(QJsonValue(t.id)); });
        return StandinReply::json(QJsonObject{{QStringLiteral("deleted"), qint64(before - w.themes.size())}});
    });

    // Charges for and records a run, but makes no themes; they appear while the status route is
    // being read.
    route(QStringLiteral("POST /v1/workflow/inspirations/generate"), [this, &w](const StandinRequest &r) {
        if (!authorised(r))
            return unauthorised();
        const QJsonObject body = r.json();
        const QString requestID = body.value(u"request_id").toString();
        if (requestID.isEmpty())
            return StandinReply::json(detail(QStringLiteral("缺少 request_id")), 422);
        if (w.themeRuns.contains(requestID))
            return StandinReply::json(QJsonObject{{QStringLiteral("request_id"), requestID}});
        // The client has to name the price it showed the user. A different or missing one is
        // refused before the charge, and the id stays free for another try.
        if (body.value(u"expected_unit_price").toInteger() != w.pricePerTheme)
            return StandinReply::json(detail(QStringLiteral("主题价格已变动，请刷新后重试")), 409);
        const qint64 count = body.value(u"count").toInteger();
        if (count < 1)
            return StandinReply::json(detail(QStringLiteral("数量无效")), 422);
        // The whole run must be affordable: 5 themes at a price of 2 need a balance of 10, and
        // there is no partial run.
        if (balance < count * w.pricePerTheme)
            return StandinReply::json(detail(QStringLiteral("积分不足")), 402);
        balance -= count * w.pricePerTheme;
        // Only the first requested category is used, for all themes of the run; an empty list
        // leaves the category empty.
        w.themeRuns.insert(requestID, {requestID, body.value(u"categories").toArray().first().toString(), count, 0});
        // The map sorts by request id, so this list is what keeps the runs in the order they were
        // started.
        w.themeRunOrder.append(requestID);
        return StandinReply::json(QJsonObject{{QStringLiteral("request_id"), requestID}});
    });

    // Reading the status is what moves the work on: every read advances all runs by one step,
    // whichever run the client is interested in.
    route(QStringLiteral("GET /v1/workflow/inspirations/status"), [this, &w](const StandinRequest &r) {
        if (!authorised(r))
            return unauthorised();
        QJsonArray runs;
        for (const QString &id : std::as_const(w.themeRunOrder)) {
            MakerWorkflow::ThemeRun &run = w.themeRuns[id];
            // Equality, not "at least", makes the themes arrive once: steps keeps growing on later
            // reads, but it is 3 a single time.
            if (++run.steps == 3)
                w.addThemes(int(run.target), run.category);
            // A run for 5 themes reports queued with 0 accepted, then running with 0, then
            // completed with 5, and stays there.
            const QString status = run.steps <= 1   ? QStringLiteral("queued")
                                   : run.steps == 2 ? QStringLiteral("running")
                                                    : QStringLiteral("completed");
            runs.append(QJsonObject{{QStringLiteral("status"), status},
                                    {QStringLiteral("accepted"), status == u"completed" ? run.target : 0},
                                    {QStringLiteral("target"), run.target},
                                    {QStringLiteral("error"), QString()}});
        }
        return StandinReply::json(QJsonObject{{QStringLiteral("price_per_theme"), w.pricePerTheme},
                                              {QStringLiteral("categories"), QJsonArray::fromStringList(w.themeCategories)},
                                              {QStringLiteral("runs"), runs},
                                              {QStringLiteral("balance"), balance}});
    });

    route(QStringLiteral("POST /v1/workflow/inspirations/task-batch"), [this, &w](const StandinRequest &r) {
        if (!authorised(r))
            return unauthorised();
        const QJsonObject body = r.json();
        const QString requestID = body.value(u"request_id").toString();
        if (requestID.isEmpty())
            return StandinReply::json(detail(QStringLiteral("缺少 request_id")), 422);
        // The first post creates the batch and a repeat finds it, so a changed body under the same
        // id has no effect. Both paths then count as a poll: with taskBatchPendingPolls at 1 the
        // first post answers "running" and the second delivers the items. The balance isn't
        // touched.
        auto it = w.taskBatches.find(requestID);
        if (it == w.taskBatches.end()) {
            MakerWorkflow::TaskBatch batch;
            batch.body = body;
            const qint64 count = body.value(u"count").toInteger();
            // A count of 3 under the id "r7" gives r7-1 to r7-3. A missing count or one below 1
            // leaves a batch that completes without items.
            for (qint64 i = 1; i <= count; ++i)
                batch.items.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("%1-%2").arg(requestID).arg(i)},
                                               {QStringLiteral("title"), QStringLiteral("自动主题 %1").arg(i)}});
            it = w.taskBatches.insert(requestID, batch);
        }
        // A repeated post asks after the batch this request id started.
        if (++it->polls <= w.taskBatchPendingPolls)
            return StandinReply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("running")}});
        return StandinReply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("completed")},
                                              {QStringLiteral("items"), it->items}});
    });
}

} // namespace hv::test
