// Uploads against real servers on 127.0.0.1: what arrives, what is sent again, what is refused,
// and what a visitor sees meanwhile.

#include "HostServers.h"
#include "KnownHosts.h"
#include "Manifest.h"
#include "PublicationPage.h"
#include "Upload.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QtTest>
#include <atomic>
#include <sys/mount.h>
#include <thread>

using namespace lq;
using lqtest::HostServer;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A web folder as publishing lays it out. The page names the files it needs, one of them named
// after the version, as a page whose texts moved would.
void writePublication(const QString& folder, const QByteArray& version, qint64 playerBytes = 300000)
{
    QDir().mkpath(folder + QStringLiteral("/ruffle"));
    writeFile(folder + "/index.html", kPublicationMarker.toByteArray() +
                                          "\nneeds: movie.swf aboutus.txt "
                                          "intro-" +
                                          version + ".txt ruffle/ruffle.js\n");
    writeFile(folder + "/movie.swf", "FWS movie");
    writeFile(folder + "/aboutus.txt", "aboutus=" + version + "\r\n");
    writeFile(folder + "/intro-" + version + ".txt", "intro=" + version + "\r\n");
    writeFile(folder + "/ruffle/ruffle.js", "player");
    QByteArray player(playerBytes, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(player.data()), player.size() / 4);
    writeFile(folder + "/ruffle/core.wasm", player);
}

// The files below a folder and their bytes; the upload's files in waiting left out unless asked.
QMap<QString, QByteArray> tree(const QString& folder, bool withWaiting = false)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!withWaiting && file.fileName().endsWith(QLatin1String(".part")))
            continue;
        file.open(QIODevice::ReadOnly);
        files.insert(QDir(folder).relativeFilePath(file.fileName()), file.readAll());
    }
    return files;
}

QString commandOutput(const QString& shell)
{
    QProcess process;
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), shell});
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The fingerprint the server's own tools give for its key, to compare with what the user is shown.
QString toolFingerprint(HostServer::Kind kind, const HostServer& server)
{
    if (kind == HostServer::Kind::Sftp)
        return commandOutput("ssh-keygen -lf '" + server.hostPublicKey() + "'").section(' ', 1, 1);
    return "SHA256:" + commandOutput("openssl x509 -in '" + server.certificate() +
                                     "' -pubkey -noout | openssl pkey -pubin -outform der | "
                                     "openssl dgst -sha256 -binary | base64")
                           .remove('=');
}

// Runs the program with the arguments on a drive of its own; the last line it said, or for a
// failure what follows the host's fingerprint.
QString runProgram(const QStringList& arguments)
{
    static const QTemporaryDir data;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    environment.remove(QStringLiteral("DISPLAY"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(LQ_PROGRAM), arguments);
    program.waitForFinished(60000);
    const QString said =
        QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError())
            .trimmed();
    const qsizetype accept = said.indexOf(QLatin1String("To accept it:"));
    return accept >= 0 ? said.mid(accept) : said.section(QLatin1Char('\n'), -1);
}

} // namespace

class UploadTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_scratch;
    QString m_knownHosts;
    QString m_publication;

    UploadRequest requestFor(const HostServer& server, HostServer::Kind kind)
    {
        UploadRequest request;
        QString error;
        request.remote.address = parseHostAddress(server.url(), &error);
        if (kind == HostServer::Kind::Sftp)
            request.remote.login.keyFile = server.userKey();
        if (kind == HostServer::Kind::WebDavs)
            request.remote.login.password = QStringLiteral("secret");
        request.remote.knownHostsFile = m_knownHosts;
        request.remote.timeoutSeconds = 5;
        request.publication = m_publication;
        request.attempts = 2;
        request.retryDelay = std::chrono::milliseconds(50);
        return request;
    }

    // Starts a server with its key accepted.
    void startTrusted(HostServer& server, HostServer::Kind kind)
    {
        QString why;
        if (!server.start(&why))
            QFAIL(qPrintable(why));
        QString ignored;
        QVERIFY(KnownHosts(m_knownHosts)
                    .accept(requestFor(server, kind).remote.address.hostKeyName(),
                            toolFingerprint(kind, server), &ignored));
    }

private slots:
    void init()
    {
        m_knownHosts = m_scratch.filePath(QStringLiteral("known-hosts"));
        QFile::remove(m_knownHosts);
        m_publication = m_scratch.filePath(QStringLiteral("publication"));
        QDir(m_publication).removeRecursively();
    }

    void readsAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown"); // empty: refused
        QTest::addColumn<QString>("folder");
        QTest::newRow("sftp below home") << "sftp://ann@example.org/site"
                                         << "sftp://ann@example.org/site"
                                         << "site";
        QTest::newRow("sftp absolute, port") << "sftp://ann@example.org:2222//var/www"
                                             << "sftp://ann@example.org:2222//var/www"
                                             << "/var/www";
        QTest::newRow("davs") << "davs://ann@dav.example.org/~/web/"
                              << "davs://ann@dav.example.org/web"
                              << "web";
        QTest::newRow("password in it") << "ftps://ann:secret@example.org/"
                                        << ""
                                        << "";
        QTest::newRow("unknown scheme") << "http://example.org/"
                                        << ""
                                        << "";
    }
    void readsAddresses()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QFETCH(QString, folder);
        QString error;
        const HostAddress address = parseHostAddress(url, &error);
        QCOMPARE(error.isEmpty(), !shown.isEmpty());
        if (!shown.isEmpty()) {
            QCOMPARE(address.display(), shown);
            QCOMPARE(address.folder, folder);
        }
    }

    // Unknown host refused with the fingerprint its tools show; accepted, the site arrives; again
    // nothing is sent; a changed text sends the text, the page and the manifest; a changed key is
    // refused and nothing changes.
    void sendsOnlyWhatChanged_data()
    {
        QTest::addColumn<HostServer::Kind>("kind");
        QTest::addColumn<UploadProblem>("unknown");
        QTest::addColumn<UploadProblem>("changed");
        QTest::newRow("SFTP") << HostServer::Kind::Sftp << UploadProblem::HostKeyUnknown
                              << UploadProblem::HostKeyChanged;
        QTest::newRow("FTPS") << HostServer::Kind::Ftps << UploadProblem::CertificateNotTrusted
                              << UploadProblem::CertificateChanged;
        QTest::newRow("WebDAV") << HostServer::Kind::WebDavs << UploadProblem::CertificateNotTrusted
                                << UploadProblem::CertificateChanged;
    }
    void sendsOnlyWhatChanged()
    {
        QFETCH(HostServer::Kind, kind);
        QFETCH(UploadProblem, unknown);
        QFETCH(UploadProblem, changed);
        HostServer server(kind);
        QString why;
        QVERIFY2(server.start(&why), qPrintable(why));
        writePublication(m_publication, "v1");
        UploadRequest request = requestFor(server, kind);

        UploadOutcome outcome = uploadPublication(request, {});
        QCOMPARE(outcome.problem, unknown);
        QCOMPARE(outcome.fingerprint, toolFingerprint(kind, server));
        QVERIFY2(outcome.error.contains(outcome.fingerprint), qPrintable(outcome.error));
        QVERIFY(tree(server.siteFolder()).isEmpty());

        request.remote.acceptedFingerprint = outcome.fingerprint;
        outcome = uploadPublication(request, {});
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(tree(server.siteFolder(), true), tree(m_publication));
        writeFile(server.siteFolder() + "/photo.jpg", "the owner's"); // not ours: kept

        request.remote.acceptedFingerprint.clear(); // remembered now
        outcome = uploadPublication(request, {});
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(outcome.filesSent, 0);
        QCOMPARE(outcome.bytesSent, 0);

        QDir(m_publication).removeRecursively();
        writePublication(m_publication, "v2");
        outcome = uploadPublication(request, {});
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(outcome.filesSent, 4);    // the two texts, the page, the manifest
        QCOMPARE(outcome.filesRemoved, 1); // intro-v1.txt
        QMap<QString, QByteArray> expected = tree(m_publication);
        expected.insert("photo.jpg", "the owner's");
        QCOMPARE(tree(server.siteFolder(), true), expected);

        server.stop();
        QVERIFY(server.replaceKey());
        QVERIFY2(server.start(&why), qPrintable(why));
        writePublication(m_publication, "v3");
        outcome = uploadPublication(request, {});
        QCOMPARE(outcome.problem, changed);
        QVERIFY2(outcome.error.contains("WARNING") && outcome.error.contains(outcome.fingerprint),
                 qPrintable(outcome.error));
        QCOMPARE(tree(server.siteFolder(), true), expected);
    }

    void refusesWhatIsNotOurs()
    {
        HostServer server(HostServer::Kind::Sftp);
        startTrusted(server, HostServer::Kind::Sftp);
        QDir().mkpath(server.siteFolder());
        writeFile(server.siteFolder() + "/index.html", "<h1>Ann's real homepage</h1>");
        writePublication(m_publication, "v1");
        const UploadOutcome outcome =
            uploadPublication(requestFor(server, HostServer::Kind::Sftp), {});
        QCOMPARE(outcome.problem, UploadProblem::NotOurs);
        QVERIFY(outcome.error.contains("nothing in it was changed"));
        QCOMPARE(tree(server.siteFolder(), true).keys(), QStringList{"index.html"});
    }

    void refusesWrongLogin_data()
    {
        QTest::addColumn<HostServer::Kind>("kind");
        QTest::newRow("SFTP password") << HostServer::Kind::Sftp;
        QTest::newRow("WebDAV password") << HostServer::Kind::WebDavs;
    }
    void refusesWrongLogin()
    {
        QFETCH(HostServer::Kind, kind);
        HostServer server(kind);
        startTrusted(server, kind);
        writePublication(m_publication, "v1");
        UploadRequest request = requestFor(server, kind);
        request.remote.login = {QStringLiteral("not the password"), QString()};
        const UploadOutcome outcome = uploadPublication(request, {});
        QCOMPARE(outcome.problem, UploadProblem::WrongLogin);
        QVERIFY2(outcome.error.contains("wrong user name, password or key"),
                 qPrintable(outcome.error));
    }

    // The server dies in the middle of the player; the site stays as it was, and the second run
    // sends only what had not arrived.
    void goesOnAfterTheServerDied()
    {
        HostServer server(HostServer::Kind::Sftp);
        startTrusted(server, HostServer::Kind::Sftp);
        const qint64 player = 24 << 20;
        writePublication(m_publication, "v1", player);
        const UploadRequest request = requestFor(server, HostServer::Kind::Sftp);
        UploadOutcome outcome = uploadPublication(request, [&](const UploadProgress& progress) {
            if (progress.bytesDone > (8 << 20))
                server.stop();
        });
        QCOMPARE(outcome.problem, UploadProblem::ConnectionLost);
        QVERIFY(!QFile::exists(server.siteFolder() + "/index.html"));

        QString why;
        QVERIFY2(server.start(&why), qPrintable(why));
        outcome = uploadPublication(request, {});
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QVERIFY2(outcome.bytesSent < player - (6 << 20),
                 qPrintable(QString::number(outcome.bytesSent)));
        QCOMPARE(tree(server.siteFolder(), true), tree(m_publication));
    }

    // The program's own command, through the module it loads for uploads: an unknown host is
    // refused until its key is given, then the site arrives, then nothing is sent again.
    void commandLineUploads()
    {
        HostServer server(HostServer::Kind::Sftp);
        QString why;
        QVERIFY2(server.start(&why), qPrintable(why));
        const QStringList upload{"--upload", "Vector", server.url(), "--key", server.userKey()};
        const QString fingerprint = toolFingerprint(HostServer::Kind::Sftp, server);
        QCOMPARE(runProgram(upload), "To accept it: --host-key " + fingerprint);
        QVERIFY(runProgram(upload + QStringList{"--host-key", fingerprint})
                    .startsWith("Uploaded Vector to "));
        QVERIFY(tree(server.siteFolder()).value("index.html").contains(kPublicationMarker));
        QVERIFY(tree(server.siteFolder()).contains("vector.swf"));
        QVERIFY(runProgram(upload).endsWith("is up to date: nothing was sent."));
    }

    void cancelLeavesTheOldSite()
    {
        HostServer server(HostServer::Kind::Sftp);
        startTrusted(server, HostServer::Kind::Sftp);
        writePublication(m_publication, "v1");
        const UploadRequest request = requestFor(server, HostServer::Kind::Sftp);
        QVERIFY(uploadPublication(request, {}).ok);
        const QMap<QString, QByteArray> old = tree(server.siteFolder(), true);
        writePublication(m_publication, "v2", 16 << 20);
        std::atomic_bool cancel = false;
        const UploadOutcome outcome = uploadPublication(
            request,
            [&](const UploadProgress& progress) { cancel = progress.bytesDone > (2 << 20); },
            &cancel);
        QCOMPARE(outcome.problem, UploadProblem::Cancelled);
        QCOMPARE(tree(server.siteFolder(), true), old);
    }

    void saysWhenTheQuotaIsFull()
    {
        if (!::geteuid() == 0)
            QSKIP("mounting a small file system as the remote folder needs root");
        HostServer server(HostServer::Kind::Sftp);
        startTrusted(server, HostServer::Kind::Sftp);
        QDir().mkpath(server.siteFolder());
        if (::mount("lq-quota", server.siteFolder().toLocal8Bit(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("tmpfs cannot be mounted here");
        writePublication(m_publication, "v1", 3 << 20);
        const UploadOutcome outcome =
            uploadPublication(requestFor(server, HostServer::Kind::Sftp), {});
        const QStringList left = tree(server.siteFolder(), true).keys();
        ::umount2(server.siteFolder().toLocal8Bit(), MNT_DETACH);
        QCOMPARE(outcome.problem, UploadProblem::QuotaFull);
        QVERIFY2(outcome.error.contains("quota full"), qPrintable(outcome.error));
        QVERIFY(!left.contains("index.html"));
    }

    // A visitor loads index.html over and over while versions replace each other: every page it
    // gets finds the files it names.
    void visitorNeverMeetsMissingFiles_data()
    {
        QTest::addColumn<HostServer::Kind>("kind");
        QTest::newRow("FTPS") << HostServer::Kind::Ftps;
        QTest::newRow("WebDAV") << HostServer::Kind::WebDavs;
    }
    void visitorNeverMeetsMissingFiles()
    {
        QFETCH(HostServer::Kind, kind);
        HostServer server(kind);
        startTrusted(server, kind);
        std::atomic_bool done = false;
        std::atomic_int pages = 0;
        std::atomic_int broken = 0;
        std::thread visitor([&] {
            while (!done) {
                QFile page(server.siteFolder() + "/index.html");
                if (!page.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray text = page.readAll();
                const qsizetype at = text.indexOf("needs: ");
                const QByteArray needs = at < 0 ? QByteArray() : text.mid(at + 7).trimmed();
                if (needs.isEmpty())
                    continue;
                int missing = 0;
                for (const QByteArray& name : needs.split(' '))
                    missing += !QFile::exists(server.siteFolder() + '/' + name);
                // Counted when the same page still stands after the look: at that moment a
                // visitor's browser asking for its files would have missed some.
                QFile again(page.fileName());
                if (!again.open(QIODevice::ReadOnly) || again.readAll() != text)
                    continue;
                ++pages;
                broken += missing;
            }
        });
        const UploadRequest request = requestFor(server, kind);
        for (int version = 1; version <= 8; ++version) {
            QDir(m_publication).removeRecursively();
            writePublication(m_publication, "v" + QByteArray::number(version), 2000);
            const UploadOutcome outcome = uploadPublication(request, {});
            QVERIFY2(outcome.ok, qPrintable(outcome.error));
        }
        done = true;
        visitor.join();
        QVERIFY(pages > 0);
        QCOMPARE(broken.load(), 0);
    }
};

QTEST_GUILESS_MAIN(UploadTest)
#include "tst_upload.moc"
