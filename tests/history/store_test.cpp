// SPDX-License-Identifier: MIT
// The history store against a real SQLite file and a real PostgreSQL
// server, with the same cases for both: an attempt from its beginning to
// its end, the filters, writers in several processes at once (and one that
// dies mid-attempt), and the ways opening and writing fail.

#include "history/historyformat.h"
#include "history/historystore.h"
#include "history/historytexts.h"
#include "pgserver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <memory>

namespace quill {

void PrintTo(const Attempt& a, std::ostream* os) {
    *os << historyJsonLines({a});
}

namespace {

// One server for all the tests of this process, made when first needed.
class PgEnvironment : public ::testing::Environment {
  public:
    static PgServer& server() {
        if (!s_server) {
            s_server = std::make_unique<PgServer>();
        }
        return *s_server;
    }
    void TearDown() override { s_server.reset(); }

  private:
    static inline std::unique_ptr<PgServer> s_server;
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new PgEnvironment);

enum class Backend { Sqlite, Postgres };

HistoryLocation at(const std::string& location) {
    return location.starts_with("postgresql:") ? *parseHistoryUrl(location)
                                               : sqliteHistory(location);
}

std::vector<Attempt> all(HistoryStore& store) {
    const auto rows = store.query({});
    EXPECT_TRUE(rows) << rows.error().text();
    return rows ? *rows : std::vector<Attempt>{};
}

// Every field set; the file name is Latin-1, stored as \xe9.
Attempt sample() {
    Attempt a;
    a.startedMs = 1765000000123;
    a.endedMs = 1765000042456;
    a.station = "line-2";
    a.operatorName = "jsmith";
    a.program = "quill-cli";
    a.programVersion = "1.0.4";
    a.port = "COM1";
    a.devicePath = "/dev/ttyUSB0";
    a.byId = "/dev/serial/by-id/usb-FTDI-if00";
    a.usbSerial = "A10K3XQ";
    a.baud = 38400;
    a.device = "manual";
    a.filePath = "/srv/fw/firm\xe9.hex";
    a.fileSize = 123456;
    a.sha256 = std::string(64, 'a');
    a.recordsSent = a.recordsTotal = 4099;
    a.dataBytesSent = a.dataBytesTotal = 65536;
    a.outcome = "complete";
    a.exitCode = 0;
    a.lastMessage = "Download complete";
    a.traceFile = "/tmp/t.log";
    a.batch = "2026-W49";
    a.unit = 17;
    return a;
}

class Store : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        if (GetParam() == Backend::Postgres) {
            // A server that cannot start fails the test: it never skips.
            PgServer& server = PgEnvironment::server();
            m_location = server.url(server.newDatabase());
            ASSERT_EQ(server.failure(), "");
        } else {
            m_location = m_dir.filePath(QStringLiteral("share/quill/history.sqlite")).toStdString();
        }
    }

    std::unique_ptr<HistoryStore> open() {
        auto store = HistoryStore::open(at(m_location));
        EXPECT_TRUE(store) << store.error().text();
        return store ? std::move(*store) : nullptr;
    }

    QTemporaryDir m_dir;
    std::string m_location;
};

TEST_P(Store, KeepsAnAttemptFromItsBeginningToItsEnd) {
    auto store = open();
    ASSERT_TRUE(store);
    Attempt a = sample();
    const auto id = store->begin(a);
    ASSERT_TRUE(id) << id.error().text();
    a.id = *id;
    a.filePath = "/srv/fw/firm\\xe9.hex";
    Attempt begun = a;
    begun.outcome = text::OutcomeUnfinished;
    begun.endedMs.reset();
    begun.exitCode.reset();
    EXPECT_EQ(all(*store), std::vector<Attempt>{begun});
    const HistoryStatus ended = store->end(a);
    EXPECT_FALSE(ended) << ended->text();
    store.reset();

    // The schema made at first is found again, with the row in it.
    store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(all(*store), std::vector<Attempt>{a});
    a.id += 100;
    const HistoryStatus unknown = store->end(a);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->what, text::HistoryNotWritten);
}

TEST_P(Store, FiltersNewestFirst) {
    auto store = open();
    ASSERT_TRUE(store);
    const struct {
        int64_t started;
        const char *port, *outcome, *sha, *batch;
    } rows[] = {
        {1000, "COM1", "complete", "ab12", "B1"},
        {3000, "COM2", "no_erase_answer", "cd34", "B1"},
        {2000, "COM1", "complete", "ab99", "B2"},
        {4000, "/dev/ttyUSB1", "port_failure", "ef", ""},
        {5000, "COM1", "unfinished", "ab12", "B2"}, // never ended
    };
    for (const auto& r : rows) {
        Attempt a;
        a.startedMs = r.started;
        a.port = r.port;
        a.devicePath = r.started == 1000 ? "/dev/ttyUSB0" : "";
        a.sha256 = r.sha;
        a.batch = r.batch;
        a.outcome = r.outcome;
        a.id = *store->begin(a);
        if (a.outcome != "unfinished") {
            EXPECT_FALSE(store->end(a));
        }
    }
    const struct {
        const char* name;
        int64_t since; // 0: none
        const char *port, *outcome, *sha, *batch;
        int limit;
        std::vector<int64_t> started; // of the rows found, in order
    } cases[] = {
        {"none", 0, "", "", "", "", 0, {5000, 4000, 3000, 2000, 1000}},
        {"since", 2500, "", "", "", "", 0, {5000, 4000, 3000}},
        {"port as named", 0, "COM1", "", "", "", 0, {5000, 2000, 1000}},
        {"device path", 0, "/dev/ttyUSB0", "", "", "", 0, {1000}},
        {"outcome", 0, "", "complete", "", "", 0, {2000, 1000}},
        {"unfinished", 0, "", "unfinished", "", "", 0, {5000}},
        {"SHA-256 prefix, any case", 0, "", "", "AB", "", 0, {5000, 2000, 1000}},
        {"longer prefix", 0, "", "", "ab1", "", 0, {5000, 1000}},
        {"batch", 0, "", "", "", "B1", 0, {3000, 1000}},
        {"limit", 0, "", "", "", "", 2, {5000, 4000}},
        {"all at once", 1500, "COM1", "complete", "", "B2", 1, {2000}},
        {"quote in a value", 0, "COM1' OR '1'='1", "", "", "", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryFilter filter;
        filter.sinceMs = c.since > 0 ? std::optional<int64_t>(c.since) : std::nullopt;
        filter.port = c.port;
        filter.outcome = c.outcome;
        filter.sha256Prefix = c.sha;
        filter.batch = c.batch;
        filter.limit = c.limit;
        const auto found = store->query(filter);
        ASSERT_TRUE(found) << found.error().text();
        std::vector<int64_t> started;
        for (const Attempt& a : *found) {
            started.push_back(a.startedMs);
        }
        EXPECT_EQ(started, c.started);
    }
    HistoryFilter wild;
    wild.sha256Prefix = "ab%";
    const auto wildcard = store->query(wild);
    ASSERT_FALSE(wildcard);
    EXPECT_EQ(wildcard.error().why, text::HistoryBadShaPrefix);
}

// Into a history that does not exist yet, so that they also race to make
// its schema.
TEST_P(Store, TakesWritersOfSeveralProcessesAtOnce) {
    constexpr int Writers = 8;
    constexpr int Each = 25;
    std::vector<std::unique_ptr<QProcess>> writers;
    const auto start = [&](const std::string& tag, int count, const char* how) {
        writers.push_back(std::make_unique<QProcess>());
        writers.back()->start(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--write"), QString::fromStdString(m_location),
                               QString::number(count), QString::fromStdString(tag),
                               QString::fromLatin1(how)});
    };
    for (int w = 0; w < Writers; ++w) {
        start("w" + std::to_string(w), Each, "end");
    }
    start("dies", 1, "abandon");
    for (auto& writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(120000));
        EXPECT_EQ(writer->readAllStandardError(), "");
    }
    EXPECT_EQ(writers.back()->exitStatus(), QProcess::CrashExit);

    auto store = open();
    ASSERT_TRUE(store);
    std::map<std::pair<std::string, int64_t>, Attempt> seen;
    for (const Attempt& a : all(*store)) {
        EXPECT_TRUE(seen.emplace(std::pair(a.port, a.unit.value_or(-1)), a).second) << a.port;
    }
    ASSERT_EQ(seen.size(), size_t(Writers * Each + 1));
    for (const auto& [key, a] : seen) {
        const int64_t unit = key.second;
        if (key.first == "dies") {
            EXPECT_EQ(a.outcome, text::OutcomeUnfinished);
            EXPECT_FALSE(a.endedMs);
            continue;
        }
        // Each row whole: what its writer began and ended, nothing mixed.
        EXPECT_EQ(a.outcome, "complete");
        EXPECT_EQ(a.startedMs, 1000 * unit);
        EXPECT_EQ(a.endedMs, 1000 * unit + unit);
        EXPECT_EQ(a.recordsSent, unit);
        EXPECT_EQ(a.recordsTotal, unit);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Store, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) {
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

TEST(SqliteHistory, IsPrivateAndSaysWhyItCannotBeOpened) {
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const std::string good = path("share/quill/history.sqlite").toStdString();
    {
        auto store = HistoryStore::open(sqliteHistory(good));
        ASSERT_TRUE(store) << store.error().text();
        ASSERT_TRUE((*store)->begin(sample()));
        using std::filesystem::perms;
        EXPECT_EQ(std::filesystem::status(good).permissions(),
                  perms::owner_read | perms::owner_write);
        EXPECT_EQ(std::filesystem::status(good + "-wal").permissions(),
                  perms::owner_read | perms::owner_write);
    }
    QFile(path("plain")).open(QIODevice::WriteOnly);
    QFile garbage(path("garbage.sqlite"));
    garbage.open(QIODevice::WriteOnly);
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    QDir(dir.path()).mkdir(QStringLiteral("folder.sqlite"));
    {
        QSqlDatabase raw =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(QString::fromStdString(good));
        ASSERT_TRUE(raw.open());
        // The columns as others read them with SQL.
        QSqlQuery row(raw);
        ASSERT_TRUE(row.exec(QStringLiteral(
            "SELECT started_ms, ended_ms, station, operator_name, program, program_version, port, "
            "device_path, by_id, usb_serial, baud, device, file_path, file_size, sha256, "
            "records_sent, records_total, data_bytes_sent, data_bytes_total, outcome, exit_code, "
            "last_message, trace_file, batch, unit FROM quill_attempt")));
        ASSERT_TRUE(row.next());
        QStringList values;
        for (int i = 0; i < 25; ++i) {
            values << row.value(i).toString();
        }
        EXPECT_EQ(values.join(u'|').toStdString(),
                  "1765000000123||line-2|jsmith|quill-cli|1.0.4|COM1|/dev/ttyUSB0|"
                  "/dev/serial/by-id/usb-FTDI-if00|A10K3XQ|38400|manual|/srv/fw/firm\\xe9.hex|"
                  "123456|" +
                      std::string(64, 'a') +
                      "|4099|4099|65536|65536|unfinished||"
                      "Download complete|/tmp/t.log|2026-W49|17");
        row.finish();
        ASSERT_TRUE(QSqlQuery(raw).exec(QStringLiteral("UPDATE quill_schema SET version = 2")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    const struct {
        const char* name;
        std::string path;
        const char* why; // part of the reason
    } cases[] = {
        {"folder under a file", path("plain/quill/history.sqlite").toStdString(), "directory"},
        {"folder that cannot be made", "/proc/quill-test/history.sqlite", ""},
        {"not a database", path("garbage.sqlite").toStdString(), "not a database"},
        {"a folder in its place", path("folder.sqlite").toStdString(), ""},
        {"made by a newer Quill", good, "schema version 2)"},
        {"no place at all", "", text::HistoryNoPlace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto store = HistoryStore::open(sqliteHistory(c.path));
        ASSERT_FALSE(store);
        EXPECT_EQ(store.error().what, text::HistoryNotOpened);
        EXPECT_EQ(store.error().where, c.path.empty() ? "$XDG_DATA_HOME/quill" : c.path);
        EXPECT_NE(store.error().why, "");
        EXPECT_NE(store.error().why.find(c.why), std::string::npos) << store.error().why;
    }
}

// A file that may not grow stands for a full disk.
TEST(SqliteHistory, SaysSoWhenItsDiskIsFull) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("history.sqlite")).toStdString();
    ASSERT_TRUE(HistoryStore::open(sqliteHistory(path)));
    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--write"), QString::fromStdString(path), QStringLiteral("1"),
                  QStringLiteral("full"), QStringLiteral("nogrow")});
    ASSERT_TRUE(writer.waitForFinished(30000));
    EXPECT_EQ(writer.exitCode(), 3);
    const std::string said = writer.readAllStandardError().toStdString();
    EXPECT_TRUE(said.starts_with("The history could not be")) << said;
    EXPECT_NE(said.find(" (" + path + "): "), std::string::npos) << said;
}

TEST(PostgresHistory, NeverShowsThePassword) {
    PgServer& server = PgEnvironment::server();
    ASSERT_EQ(server.failure(), "");
    const std::string database = server.newDatabase();
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"wrong password", server.url(database, "Wr0ng-pw")},
        {"no such database", server.url("nothere")},
        {"nobody listening", "postgresql://quill:s3cret-Pa55@127.0.0.1:1/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryLocation where = *parseHistoryUrl(c.url);
        const auto store = HistoryStore::open(where);
        ASSERT_FALSE(store);
        EXPECT_EQ(store.error().where, where.shown());
        EXPECT_NE(store.error().why, "");
        for (const char* password : {PgServer::Password, "Wr0ng-pw"}) {
            EXPECT_EQ(store.error().text().find(password), std::string::npos)
                << store.error().text();
        }
    }
}

} // namespace
} // namespace quill
