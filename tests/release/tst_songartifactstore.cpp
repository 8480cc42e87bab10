/*
 * Checks how lyrics and covers are written into a song's folder and recognized there later. The
 * tests draw small images in memory, encode them and pass the bytes to the store as if they had
 * been downloaded. A generated cover ends up as 封面.jpg in a fixed size, and the store remembers it
 * together with its URL, so it can later tell that file from one put in its place. Tests share no
 * files: init() gives each run a new home and a folder path below it.
 */
#include "TestSupport.h"
#include "base/Settings.h"
#include "release/model/SongArtifactStore.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QColorSpace>
#include <QtTest>

using namespace hv;
using namespace hv::test;
namespace store = hv::SongArtifactStore;

namespace {
QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A file that cannot be opened gives a null string. No test here expects empty text, so a missing
// file shows up as a failed comparison.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

class TestSongArtifactStore : public QObject
{
    Q_OBJECT
    std::unique_ptr<IsolatedHome> home;
    // Only a path: init() does not make the folder. Tests that need it call mkpath(); the others
    // rely on the store to create it or, for refused data, to leave it out.
    QString folder;

private slots:
    void init()
    {
        home = std::make_unique<IsolatedHome>();
        folder = home->path() + QStringLiteral("/歌/版本1");
    }
    void cleanup() { home.reset(); }

    void companionsWriteOnlyLyricsWithText_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("lyrics");
        QTest::addColumn<QString>("expected"); // empty: the older file stays
        QTest::newRow("kept as written") << true << QStringLiteral("  夜色温柔\n") << QStringLiteral("  夜色温柔\n");
        // Two blanks and a line break are no lyrics, so this acts like the absent row and the
        // older file survives. Real text is stored unchanged, with its leading blanks and final
        // line break.
        QTest::newRow("blank") << true << QStringLiteral("  \n") << QString();
        QTest::newRow("absent") << false << QString() << QString();
    }
    void companionsWriteOnlyLyricsWithText()
    {
        QFETCH(bool, present);
        QFETCH(QString, lyrics);
        QFETCH(QString, expected);
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("/歌词.txt"), "旧歌词");
        store::saveCompanions(QStringLiteral("任意"), present ? std::optional(lyrics) : std::nullopt, folder);
        QCOMPARE(readText(folder + QStringLiteral("/歌词.txt")), expected.isEmpty() ? QStringLiteral("旧歌词") : expected);
    }

    void companionsCreateTheFolderAndNeverWriteThroughALink()
    {
        const QString outside = home->path() + QStringLiteral("/outside.txt");
        writeFile(outside, "keep");
        QDir().mkpath(folder);
        // The target name is already a link to a file outside the folder. The save has to replace
        // the link itself: outside.txt keeps its text, and the name in the folder then reads the
        // new lyrics.
        QVERIFY(QFile::link(outside, folder + QStringLiteral("/歌词.txt")));
        store::saveCompanions({}, QStringLiteral("词"), folder);
        QCOMPARE(readText(outside), QStringLiteral("keep"));
        QCOMPARE(readText(folder + QStringLiteral("/歌词.txt")), QStringLiteral("词"));

        // A plain file stands where a folder is needed, so file/sub cannot be created. The failure
        // has to reach the caller as an exception.
        writeFile(home->path() + QStringLiteral("/file"));
        QVERIFY_THROWS_EXCEPTION(PelloAppError, store::saveCompanions({}, QStringLiteral("词"),
                                                                       home->path() + QStringLiteral("/file/sub")));
    }

    // The lookup goes by name: these files are written without any image data. 封面.jpg wins over
    // cover.png, and 封面自选.jpeg wins over both. A folder without a cover throws.
    void coverLookupOrder()
    {
        QDir().mkpath(folder);
        QVERIFY_THROWS_EXCEPTION(store::ArtifactError, store::cover({}, folder));
        writeFile(folder + QStringLiteral("/cover.png"));
        writeFile(folder + QStringLiteral("/封面.jpg"));
        QCOMPARE(QFileInfo(store::cover({}, folder)).fileName(), QStringLiteral("封面.jpg"));
        writeFile(folder + QStringLiteral("/封面自选.jpeg"));
        QCOMPARE(QFileInfo(store::cover({}, folder)).fileName(), QStringLiteral("封面自选.jpeg"));
    }

    void generatedCoverIsSquareCentredAndCleansUp()
    {
        QDir().mkpath(folder);
        // Three older covers under different names, one with its extension in capitals, and a
        // lyrics file. Saving the new cover has to remove the first three and leave the lyrics.
        for (const char *name : {"封面自选.png", "cover.jpg", "封面-发行-1440.JPG", "歌词.txt"})
            writeFile(folder + u'/' + QString::fromUtf8(name));
        // Blue outside the middle 2000 x 2000, green at its left edge, red elsewhere: only the middle shows.
        QImage source(3000, 2000, QImage::Format_RGB32);
        source.fill(Qt::red);
        for (int y = 0; y < 2000; ++y)
            for (int x = 0; x < 500; ++x) {
                // The middle square runs from x = 500 to 2499 and shrinks by 1440 / 2000 = 0.72.
                // Output column 3 comes from about x = 504, which is green, and column 1436 from
                // about x = 2494, which is red. A crop that is off centre would bring in blue on
                // one side.
                source.setPixel(x, y, qRgb(0, 0, 255));
                source.setPixel(2999 - x, y, qRgb(0, 0, 255));
                source.setPixel(500 + x, y, qRgb(0, 255, 0));
            }
        const QString url = QStringLiteral("https://cdn.example/c1.jpg");
        const QString path = store::saveGeneratedCover(encode(source, "PNG"), url, folder);
        const QImage saved(path);
        QCOMPARE(saved.size(), QSize(1440, 1440));
        // The limits leave room for the blending of the scaling and the losses of JPEG.
        QVERIFY(qGreen(saved.pixel(3, 720)) > 200 && qBlue(saved.pixel(3, 720)) < 60);
        QVERIFY(qRed(saved.pixel(1436, 720)) > 200 && qBlue(saved.pixel(1436, 720)) < 60);
        // Hidden files are listed too, so a forgotten temporary file would show up.
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QCOMPARE(left, (QStringList{QStringLiteral("封面.jpg"), QStringLiteral("歌词.txt")}));
        QVERIFY(store::hasGeneratedCover(url, folder));
        QVERIFY(!store::hasGeneratedCover(url + u'x', folder));
    }

    void transparentPartsTurnWhite()
    {
        QImage source(100, 100, QImage::Format_ARGB32);
        // JPEG has no transparency. Without a white ground, these pixels, whose colour parts are
        // all zero, would come out black.
        source.fill(Qt::transparent);
        store::saveGeneratedCover(encode(source, "PNG"), QStringLiteral("https://c"), folder);
        const QImage saved(folder + QStringLiteral("/封面.jpg"));
        QVERIFY(qRed(saved.pixel(700, 700)) > 250 && qBlue(saved.pixel(700, 700)) > 250);
    }

    // The canvas is sRGB, and says so in the file: a source in another colour space is converted.
    void coverIsSRGB_data()
    {
        QTest::addColumn<int>("space"); // QColorSpace::NamedColorSpace; 0: untagged
        QTest::newRow("untagged source") << 0;
        QTest::newRow("Display P3 source") << int(QColorSpace::DisplayP3);
    }
    void coverIsSRGB()
    {
        QFETCH(int, space);
        QImage source(200, 200, QImage::Format_RGB32);
        source.fill(qRgb(40, 160, 90));
        // The PNG carries the colour space along, so the store sees it when it decodes the bytes.
        if (space)
            source.setColorSpace(QColorSpace(QColorSpace::NamedColorSpace(space)));
        const QString path = store::saveGeneratedCover(encode(source, "PNG"), QStringLiteral("https://c"), folder);
        QCOMPARE(QImage(path).colorSpace(), QColorSpace(QColorSpace::SRgb));
    }

    void generatedCoverRefusesBadData_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not an image") << QByteArray("<html>");
        QByteArray big = encode(QImage(8, 8, QImage::Format_RGB32), "JPEG");
        // The data begins with a readable JPEG and is filled up with zeros to exactly one byte
        // over the limit. Size is then the only ground for refusing it.
        big.append(QByteArray(store::maxCoverBytes + 1 - big.size(), '\0'));
        QTest::newRow("one byte over 10 MiB") << big;
    }
    void generatedCoverRefusesBadData()
    {
        QFETCH(QByteArray, data);
        QVERIFY_THROWS_EXCEPTION(store::ArtifactError, store::saveGeneratedCover(data, QStringLiteral("https://c"), folder));
        // The data is refused before anything is created on disk.
        QVERIFY(!QFileInfo::exists(folder));
    }

    void exactlyTenMiBIsAccepted()
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray data = encode(image, "JPEG");
        // The counterpart to the refused row: filled up to exactly the limit, which is still
        // allowed. The zeros after the end of the JPEG do not disturb the decoding.
        data.append(QByteArray(store::maxCoverBytes - data.size(), '\0'));
        store::saveGeneratedCover(data, QStringLiteral("https://c"), folder);
        QCOMPARE(QImage(folder + QStringLiteral("/封面.jpg")).size(), QSize(1440, 1440));
    }

    void aReplacedOrResizedCoverIsNotTheGeneratedOne()
    {
        const QString url = QStringLiteral("https://c/1.jpg");
        QImage image(500, 500, QImage::Format_RGB32);
        image.fill(Qt::red);
        store::saveGeneratedCover(encode(image, "JPEG"), url, folder);
        QVERIFY(store::hasGeneratedCover(url, folder));
        // The replacement has the same name and size as the generated cover. Only its content
        // differs, so the check cannot rest on name or size.
        QImage other(1440, 1440, QImage::Format_RGB32);
        other.fill(Qt::green);
        QVERIFY(other.save(folder + QStringLiteral("/封面.jpg"), "JPEG"));
        QVERIFY(!store::hasGeneratedCover(url, folder));
        store::prepareReleaseCover(folder + QStringLiteral("/封面.jpg"), folder, 1000);
        QVERIFY(!store::hasGeneratedCover(url, folder));
    }

    void legacySourceFileIsMigrated()
    {
        QDir().mkpath(folder);
        QImage image(1440, 1440, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QByteArray jpeg = encode(image, "JPEG");
        writeFile(folder + QStringLiteral("/封面.jpg"), jpeg);
        // The hash is taken over the very bytes written to the file. An image encoded anew might
        // differ and would not match.
        const QString hex = QString::fromLatin1(QCryptographicHash::hash(jpeg, QCryptographicHash::Sha256).toHex());
        writeFile(folder + QStringLiteral("/封面来源.json"),
              QJsonDocument(QJsonObject{{QStringLiteral("url"), QStringLiteral("https://c/1")},
                                        {QStringLiteral("sha256"), hex}})
                  .toJson());
        writeFile(folder + QStringLiteral("/原封面来源.txt"));
        // The question itself triggers the move: the entry goes from the JSON file into the
        // settings, and both old files are deleted.
        QVERIFY(store::hasGeneratedCover(QStringLiteral("https://c/1"), folder));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/封面来源.json")));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/原封面来源.txt")));
        QVERIFY(Settings().string(store::registryKey)->contains(hex));
        QVERIFY(store::hasGeneratedCover(QStringLiteral("https://c/1"), folder)); // now from the registry
    }

    void releaseCoverOfTheRightSizeIsLeftAlone()
    {
        QDir().mkpath(folder);
        QImage image(1440, 1440, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString target = folder + QStringLiteral("/封面.jpg");
        QVERIFY(image.save(target, "JPEG"));
        writeFile(folder + QStringLiteral("/cover.png"));
        const QDateTime before = QFileInfo(target).lastModified();
        // A cover that already has the wanted size is returned untouched, which spares it another
        // lossy JPEG pass. The other cover in the folder stays as well.
        QCOMPARE(store::prepareReleaseCover(target, folder, 1440), target);
        QCOMPARE(QFileInfo(target).lastModified(), before);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/cover.png")));
        // Sizes of 0 and 8193 are refused, while 1000 below is accepted and rewrites the cover
        // under the same name.
        QVERIFY_THROWS_EXCEPTION(store::ArtifactError, store::prepareReleaseCover(target, folder, 0));
        QVERIFY_THROWS_EXCEPTION(store::ArtifactError, store::prepareReleaseCover(target, folder, 8193));
        store::prepareReleaseCover(target, folder, 1000);
        QCOMPARE(QImage(target).size(), QSize(1000, 1000));
    }
};

// QImage needs no GUI application, so the plain core application will do.
QTEST_GUILESS_MAIN(TestSongArtifactStore)
#include "tst_songartifactstore.moc"
