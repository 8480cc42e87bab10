/*
 * Holds the table that maps page ids to their sidebar entry, title texts, placement and factory,
 * and answers lookups in it. The table is built once, on the first lookup, and is read-only from
 * then on. Page widgets are not created with it: a row stores a function that builds the page when
 * called with a context. Both route() and hero() rest on find() and differ in what they do with an
 * unknown id.
 */
#include "ui/shell/PageRegistry.h"
#include "ui/creation/FolderPage.h"
#include "ui/creation/KugouPage.h"
#include "ui/creation/OriginalPage.h"
#include "ui/creation/PipelinePage.h"
#include "ui/creation/ReferencePage.h"
#include "ui/creation/TaskPage.h"
#include "ui/daily/DailyPage.h"
#include "ui/daily/LibraryPage.h"
#include "ui/release/FanqieArtistCapturePage.h"
#include "ui/release/PendingPage.h"
#include "ui/shell/PageContext.h"

namespace hv {

using namespace Qt::StringLiterals;

namespace {

// Gives page classes that are constructed from a PageContext alone a common function to store in
// the table. A class with other constructor arguments needs its own lambda, as "artists" has: it
// passes the model and calls fanqie(), which creates the release manager if it does not exist yet.
template<typename Page>
QWidget *makePage(const PageContext &context)
{
    // The page is returned without a parent set here, so the caller has to place or delete it.
    return new Page(context);
}

const QString generate = QStringLiteral("HALVORA · GENERATE");
const QString records = QStringLiteral("HALVORA · RECORDS");
const QString distribute = QStringLiteral("HALVORA · DISTRIBUTE");
const QString creative = QStringLiteral("HALVORA · CREATIVE");
const QString creativeSubtitle = QStringLiteral("创建歌词和编曲提示词，再通过澜禾 API 生成音乐。");

// The values in a row are positional and must follow the field order of PageEntry: id, group,
// label, symbol, eyebrow, subtitle, view, area, make. Swapping two neighbouring strings would
// still compile.
QList<PageEntry> makeTable()
{
    // Row order matters: group 1 comes first, then group 2, each in sidebar order, and the group 0
    // row without a sidebar entry comes last.
    return {
        {u"files"_s, 1, u"歌词批量生成"_s, u"square.stack.3d.up.fill"_s, generate,
         u"选择 TXT 歌词目录，设置生成参数，批量提交并保存成品。"_s, u"folderPage"_s, PageArea::Scroll,
         makePage<FolderPage>},
        {u"tasks"_s, 1, u"生成任务"_s, u"clock.arrow.circlepath"_s, records,
         u"查看每首歌曲的生成状态、音频链接与本地文件。"_s, u"taskPage"_s, PageArea::OneView, makePage<TaskPage>},
        {u"library"_s, 1, u"成品库"_s, u"music.note.list"_s, distribute,
         u"选择歌曲和发行账号，直接启动发行；成功后自动标记已发行。"_s, u"libraryPage"_s, PageArea::OneView,
         makePage<LibraryPage>},
        {u"fanqie"_s, 1, u"发行记录"_s, u"arrow.up.doc"_s, distribute,
         u"查看每个版本的发行进度、成功记录及失败原因，支持手动标记。"_s, u"pendingPage"_s, PageArea::OneView,
         makePage<PendingPage>},
        {u"artists"_s, 1, u"音乐人资料采集"_s, u"person.crop.rectangle.stack"_s, distribute,
         u"按番茄账号采集音乐人身份，明确选择同名艺人的完整 ID。"_s, u"artistCapturePage"_s, PageArea::Fill,
         [](const PageContext &c) -> QWidget * { return new FanqieArtistCapturePage(c.app, c.fanqie()); }},
        {u"kugou"_s, 1, u"酷狗榜单选歌"_s, u"list.number"_s, creative,
         u"在酷狗榜单中选择参考歌曲，再交给仿写或超级仿写流水线。"_s, u"kugouPage"_s, PageArea::Scroll,
         makePage<KugouPage>},
        {u"original"_s, 2, u"原创写歌"_s, u"sparkles"_s, creative, creativeSubtitle, u"originalPage"_s,
         PageArea::Scroll, makePage<OriginalPage>},
        {u"copywrite"_s, 2, u"参考仿写"_s, u"music.note"_s, creative, creativeSubtitle, u"referencePage"_s,
         PageArea::Scroll, makePage<ReferencePage>},
        {u"parody"_s, 2, u"超级仿写"_s, u"waveform"_s, creative, creativeSubtitle, u"referencePage"_s,
         PageArea::Scroll, makePage<ReferencePage>},
        {u"pipeline"_s, 2, u"批量流水线"_s, u"rectangle.stack"_s, creative, u"用题材或参考歌曲安排多首作品自动创作。"_s,
         u"pipelinePage"_s, PageArea::Scroll, makePage<PipelinePage>},
        {u"daily"_s, 2, u"音乐人任务"_s, u"calendar"_s, creative,
         u"给音乐人安排任务，立即执行；需要每天重复时再开启定时。"_s, u"dailyPage"_s, PageArea::WideScroll,
         makePage<DailyPage>},
        // The release records page under its other id: nothing in the window sets it.
        {u"pending"_s, 0, u"待发行"_s, QString(), distribute, u"按番茄账号核对待发行歌曲、歌词与艺人，再进入上传。"_s,
         u"pendingPage"_s, PageArea::OneView, makePage<PendingPage>},
    };
}

} // namespace

namespace PageRegistry {

const QList<PageEntry> &pages()
{
    // The table is const and lives until the program exits, so pointers and references into it
    // from find() and route() stay valid.
    static const QList<PageEntry> table = makeTable();
    return table;
}

const PageEntry *find(const QString &id)
{
    // Iterating by reference matters, since the address of the element is returned; a copy would
    // be gone after the loop step.
    for (const PageEntry &e : pages()) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

const PageEntry &route(const QString &id)
{
    const PageEntry *e = find(id);
    // The fallback is dereferenced without a check, so the table must keep its "files" row;
    // renaming that id means changing this line too.
    return e ? *e : *find(QStringLiteral("files"));
}

Hero hero(const QString &id)
{
    // The title is the sidebar label: "tasks" gives the records eyebrow, "生成任务" and that row's
    // subtitle.
    if (const PageEntry *e = find(id))
        return {e->eyebrow, e->label, e->subtitle};
    // Unlike route(), an unknown id does not take the "files" row here but gets these fixed texts.
    // The title is a separate literal, so a new label for "pipeline" does not reach it.
    return {creative, QStringLiteral("批量流水线"), creativeSubtitle};
}

} // namespace PageRegistry

} // namespace hv
