// SPDX-License-Identifier: MIT
// The history store against a real SQLite file and a real PostgreSQL
// server, with the same cases for both: an attempt from its beginning to
// its end, the filters, writers on several connections at once, and the
// ways opening and writing fail.

#include "history/historyformat.h"
#include "history/historyschema.h"
#include "history/historystore.h"
#include "history/historytexts.h"
#include "history/serialcounter.h"
#include "shared/outcome.h"
#include "sharedpgserver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sys/resource.h>
#include <thread>

namespace quill {

void PrintTo(const Attempt& a, std::ostream* os) {
    *os << historyJsonLines({a});
}

namespace {

PgServer& server() {
    return test::sharedPgServer();
}

enum class Backend { Sqlite, Postgres };

std::vector<Attempt> all(HistoryStore& store) {
    const auto rows = store.query({});
    EXPECT_TRUE(rows) << rows.error().text();
    return rows ? *rows : std::vector<Attempt>{};
}

// Every field set; the file name is Latin-1, stored as \xe9.
Attempt sample() {
    return {.startedMs = 1765000000123,
            .endedMs = 1765000042456,
            .station = "line-2",
            .operatorName = "jsmith",
            .program = "quill-cli",
            .programVersion = "1.0.4",
            .port = "COM1",
            .devicePath = "/dev/ttyUSB0",
            .byId = "/dev/serial/by-id/usb-FTDI-if00",
            .usbSerial = "A10K3XQ",
            .baud = 38400,
            .device = "manual",
            .filePath = "/srv/fw/firm\xe9.hex",
            .fileSize = 123456,
            .sha256 = std::string(64, 'a'),
            .recordsSent = 4099,
            .recordsTotal = 4099,
            .dataBytesSent = 65536,
            .dataBytesTotal = 65536,
            .outcome = "complete",
            .exitCode = 0,
            .lastMessage = "Download complete",
            .traceFile = "/tmp/t.log",
            .batch = "2026-W49",
            .unit = 17,
            .serial = "1017"};
}

class Store : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        if (GetParam() == Backend::Postgres) {
            // A server that cannot start fails the test: it never skips.
            m_location = server().url(server().newDatabase());
            ASSERT_EQ(server().failure(), "");
        } else {
            m_location = m_dir.filePath(QStringLiteral("share/quill/history.sqlite")).toStdString();
        }
    }

    std::unique_ptr<HistoryStore> open() {
        auto store = HistoryStore::open(*historyAt(m_location));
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
    begun.outcome = outcomeName(Outcome::Unfinished);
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
    // Read for the table alone, the row shows as it does read whole.
    std::vector<Attempt> shown;
    EXPECT_FALSE(store->each({.tableOnly = true}, [&](const Attempt& r) { shown.push_back(r); }));
    EXPECT_EQ(historyTable(shown), historyTable({a}));

    // An attempt taken to the history again, as from a journal whose
    // program lost the answer, is one row; so is its end.
    Attempt keyed = sample();
    keyed.key = "7f9c2ba4-e88f-4a2b-9b0e-6f1d6a2c3b11";
    const auto first = store->begin(keyed);
    const auto again = store->begin(keyed);
    ASSERT_TRUE(first && again);
    EXPECT_EQ(*first, *again);
    keyed.id = 0; // found by its key
    EXPECT_FALSE(store->end(keyed));
    EXPECT_FALSE(store->end(keyed));
    EXPECT_EQ(all(*store).size(), 2u);

    // A number drawn with its unit's row, in one step; the row's own
    // beginning later adds what it found out, and keeps the number.
    Attempt unit{.key = "u-1", .startedMs = 7};
    ASSERT_TRUE(store->drawSerial("s", 41, &unit));
    unit.byId = "by-id";
    EXPECT_TRUE(store->begin(unit));
    const auto drawn = store->query({.serial = "41"});
    EXPECT_EQ(drawn && drawn->size() == 1 ? drawn->at(0).key + drawn->at(0).byId : "", "u-1by-id");
    // A new series goes on after the one it carries on from (41 drawn: 42);
    // once there, it is its own.
    EXPECT_EQ(*store->drawSerial("s2", 1, nullptr, "s"), 42u);
    EXPECT_EQ(*store->drawSerial("s2", 1, nullptr, "s"), 43u);
    EXPECT_EQ(*store->drawSerial("s3", 1, nullptr, "none"), 1u);
    // A counter never goes past what its column holds, nor wraps.
    const auto wrapped = store->drawSerial("t", ~0ull);
    EXPECT_EQ(wrapped ? "drawn" : wrapped.error().why, text::HistoryCounterFull);
}

TEST_P(Store, FiltersNewestFirstOrInTheOrderAsked) {
    auto store = open();
    ASSERT_TRUE(store);
    const struct {
        int64_t started;
        const char *port, *outcome, *sha, *batch;
    } rows[] = {
        {1000, "COM1", "complete", "ab12", "B1"}, {3000, "COM2", "no_erase_answer", "cd34", "B1"},
        {2000, "COM1", "complete", "ab99", "B2"}, {4000, "/dev/ttyUSB1", "port_failure", "ef", ""},
        {5000, "COM1", "", "ab12", "B2"}, // never ended
    };
    for (const auto& r : rows) {
        Attempt a{.startedMs = r.started,
                  .port = r.port,
                  .devicePath = r.started == 1000 ? "/dev/ttyUSB0" : "",
                  .sha256 = r.sha,
                  .outcome = r.outcome,
                  .batch = r.batch,
                  .attemptNo = r.started == 1000   ? std::optional(1)
                               : r.started == 3000 ? std::optional(2)
                                                   : std::nullopt};
        a.id = *store->begin(a);
        if (!a.outcome.empty()) {
            EXPECT_FALSE(store->end(a));
        }
    }
    const struct {
        const char* name;
        HistoryFilter filter;
        std::vector<int64_t> started; // of the rows found, in order
    } cases[] = {
        {"none", {}, {5000, 4000, 3000, 2000, 1000}},
        {"since", {.sinceMs = 2500}, {5000, 4000, 3000}},
        {"port as named", {.port = "COM1"}, {5000, 2000, 1000}},
        {"device path", {.port = "/dev/ttyUSB0"}, {1000}},
        {"outcome", {.outcome = "complete"}, {2000, 1000}},
        {"unfinished", {.outcome = "unfinished"}, {5000}},
        {"SHA-256 prefix, any case", {.sha256Prefix = "AB"}, {5000, 2000, 1000}},
        {"longer prefix", {.sha256Prefix = "ab1"}, {5000, 1000}},
        {"batch", {.batch = "B1"}, {3000, 1000}},
        {"limit", {.limit = 2}, {5000, 4000}},
        {"all at once",
         {.sinceMs = 1500, .port = "COM1", .outcome = "complete", .batch = "B2", .limit = 1},
         {2000}},
        {"quote in a value", {.port = "COM1' OR '1'='1"}, {}},
        {"by port, then id",
         {.order = {HistoryOrder::Key::Port, false}},
         {4000, 1000, 2000, 5000, 3000}},
        {"by SHA-256 backwards",
         {.order = {HistoryOrder::Key::Sha256, true}},
         {4000, 3000, 2000, 5000, 1000}},
        {"by batch", {.order = {HistoryOrder::Key::Batch, false}}, {4000, 1000, 3000, 2000, 5000}},
        {"by attempt, none first",
         {.order = {HistoryOrder::Key::Attempt, false}},
         {2000, 4000, 5000, 1000, 3000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int64_t> started;
        EXPECT_FALSE(
            store->each(c.filter, [&](const Attempt& a) { started.push_back(a.startedMs); }));
        EXPECT_EQ(started, c.started);
        if (c.filter.order.key != HistoryOrder::Key::Started) { // the same order in memory
            std::vector<Attempt> sorted = all(*store);
            std::sort(sorted.begin(), sorted.end(), [&](const Attempt& a, const Attempt& b) {
                return before(c.filter.order, a, b);
            });
            started.clear();
            for (const Attempt& a : sorted) {
                started.push_back(a.startedMs);
            }
            EXPECT_EQ(started, c.started);
        }
    }
    const auto wildcard = store->query({.sha256Prefix = "ab%"});
    EXPECT_EQ(wildcard ? "" : wildcard.error().why, text::HistoryBadShaPrefix);
}

// Writers on connections of their own, as stations are, into a history
// that does not exist yet, so that they also race to make its schema. Each
// unit of their one batch has a number of its own. (Rows ended at once are
// Serials.DrawnOnceWhateverDrawsAtOnce's.)
TEST_P(Store, TakesWritersOnSeveralConnectionsAtOnce) {
    constexpr int Writers = 8;
    constexpr int Each = 10;
    std::vector<std::thread> writers;
    for (int w = 0; w < Writers; ++w) {
        writers.emplace_back([&, w] {
            auto store = HistoryStore::open(*historyAt(m_location));
            ASSERT_TRUE(store) << store.error().text();
            // Every other one never reached its device: it spends no number.
            for (int n = 1; n <= 2 * Each; ++n) {
                const auto id = (*store)->begin(
                    {.startedMs = 1000 * n + w,
                     .recordsSent = n % 2,
                     .batch = "B",
                     .attemptNo = n % 2 == 1 ? std::optional<int>(1) : std::nullopt});
                ASSERT_TRUE(id) << id.error().text();
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    auto store = open();
    ASSERT_TRUE(store);
    std::set<int64_t> units;
    size_t spent = 0; // by rows that never reached a device
    for (const Attempt& a : all(*store)) {
        a.attemptNo ? void(units.insert(a.unit.value_or(0))) : void(spent += a.unit ? 1 : 0);
    }
    EXPECT_EQ(std::tuple(units.size(), *units.begin(), *units.rbegin(), spent),
              std::tuple(size_t(Writers * Each), 1, Writers * Each, 0u));
}

// A unit's number in its batch is spent only once its device answered: the
// first attempt that was answered numbers the unit (its end, with records
// sent, or the draw of its serial number), the unit's later attempts keep
// it, and an attempt never answered (or never reaching a device) gets none.
TEST_P(Store, NumbersAUnitOnlyOnceItsDeviceWasReached) {
    auto store = open();
    ASSERT_TRUE(store);
    const auto row = [](const char* key, const char* unit, std::optional<int> no, int sent = 0) {
        return Attempt{
            .key = key, .recordsSent = sent, .batch = "B", .unitKey = unit, .attemptNo = no};
    };
    ASSERT_TRUE(store->begin(row("a1", "A", std::nullopt))); // a missing port, say
    ASSERT_TRUE(store->begin(row("s1", "S", std::nullopt)));
    ASSERT_FALSE(store->end(row("s1", "S", 1))); // heard the erase request, never answered
    ASSERT_TRUE(store->begin(row("b1", "B1", std::nullopt)));
    ASSERT_FALSE(store->end(row("b1", "B1", 1, 3))); // answered: records went out
    Attempt c1 = row("c1", "C", 1);
    std::optional<int64_t> unit;
    ASSERT_TRUE(store->drawSerial("s", 5, &c1, {}, &unit)); // drawn as it answered
    EXPECT_EQ(unit, 2);
    ASSERT_TRUE(store->begin(row("b2", "B1", 2, 1)));
    std::map<std::string, std::optional<int64_t>> units;
    for (const Attempt& a : all(*store)) {
        units[a.key] = a.unit;
    }
    EXPECT_EQ(units,
              (std::map<std::string, std::optional<int64_t>>{
                  {"a1", std::nullopt}, {"s1", std::nullopt}, {"b1", 1}, {"b2", 1}, {"c1", 2}}));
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
        for (const std::string& file : {good, good + "-wal"}) {
            EXPECT_EQ(std::filesystem::status(file).permissions(),
                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
    }
    QFile(path("plain")).open(QIODevice::WriteOnly);
    QFile garbage(path("garbage.sqlite"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly) && garbage.write(QByteArray(4096, 'x')) > 0);
    garbage.close();
    QDir(dir.path()).mkdir(QStringLiteral("folder.sqlite"));
    {
        QSqlDatabase raw =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(QString::fromStdString(good));
        ASSERT_TRUE(raw.open());
        ASSERT_TRUE(QSqlQuery(raw).exec(QStringLiteral("UPDATE quill_schema SET version = 5")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    // The name, the path, part of the reason.
    const std::tuple<const char*, std::string, const char*> cases[] = {
        {"folder under a file", path("plain/quill/history.sqlite").toStdString(), "directory"},
        {"folder that cannot be made", "/proc/quill-test/history.sqlite", ""},
        {"not a database", path("garbage.sqlite").toStdString(), "not a database"},
        {"a folder in its place", path("folder.sqlite").toStdString(), ""},
        {"made by a newer Quill", good, "schema version 5)"},
        {"no place at all", "", text::HistoryNoPlace},
    };
    for (const auto& [name, where, why] : cases) {
        SCOPED_TRACE(name);
        const auto store = HistoryStore::open(sqliteHistory(where));
        ASSERT_FALSE(store);
        EXPECT_EQ(store.error().what, text::HistoryNotOpened);
        EXPECT_EQ(store.error().where, where.empty() ? "$XDG_DATA_HOME/quill" : where);
        EXPECT_NE(store.error().why, "");
        EXPECT_NE(store.error().why.find(why), std::string::npos) << store.error().why;
    }
}

// Histories of the versions before: brought up to date when they are
// opened, their rows as they were, each a unit of its own that reached its
// device unless its outcome says it never did; new rows name their recipe
// and work order.
TEST_P(Store, AnOlderSchemaIsBroughtUpToDate) {
    const bool postgres = GetParam() == Backend::Postgres;
    for (const int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        const std::string location =
            postgres ? server().url(server().newDatabase())
                     : m_dir.filePath(QStringLiteral("v%1.sqlite").arg(version)).toStdString();
        const HistoryLocation where = *historyAt(location);
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(postgres ? QStringLiteral("QPSQL")
                                                                  : QStringLiteral("QSQLITE"),
                                                         QStringLiteral("old"));
            raw.setDatabaseName(QString::fromStdString(postgres ? where.database : where.path));
            raw.setHostName(QString::fromStdString(where.host));
            raw.setPort(where.port.value_or(-1));
            raw.setUserName(QString::fromStdString(where.user));
            raw.setPassword(QString::fromStdString(where.password));
            ASSERT_TRUE(raw.open());
            QSqlQuery q(raw);
            const std::string table =
                std::string("CREATE TABLE quill_attempt (id ") +
                (postgres ? "BIGINT GENERATED BY DEFAULT AS IDENTITY" : "INTEGER") +
                " PRIMARY KEY, started_ms BIGINT NOT NULL, "
                "ended_ms BIGINT, station TEXT, operator_name TEXT, program TEXT, "
                "program_version TEXT, port TEXT, device_path TEXT, by_id TEXT, usb_serial TEXT, "
                "baud INTEGER, device TEXT, file_path TEXT, file_size BIGINT, sha256 TEXT, "
                "records_sent BIGINT NOT NULL, records_total BIGINT NOT NULL, data_bytes_sent "
                "BIGINT NOT NULL, data_bytes_total BIGINT NOT NULL, outcome TEXT NOT NULL, "
                "exit_code INTEGER, last_message TEXT, trace_file TEXT, batch TEXT, unit BIGINT)";
            std::vector<const char*> steps{"CREATE TABLE quill_schema (version INTEGER NOT NULL)",
                                           "INSERT INTO quill_schema VALUES (1)", table.c_str()};
            if (version >= 2) {
                steps.insert(steps.end(),
                             {"ALTER TABLE quill_attempt ADD COLUMN attempt_key TEXT",
                              "ALTER TABLE quill_attempt ADD COLUMN serial TEXT",
                              "CREATE UNIQUE INDEX quill_attempt_key ON quill_attempt "
                              "(attempt_key)",
                              "CREATE TABLE quill_serial_series (series TEXT PRIMARY KEY, "
                              "next_value BIGINT NOT NULL)",
                              "UPDATE quill_schema SET version = 2"});
            }
            // Outcome, records sent: reached, reached, not, not, reached, not, reached.
            for (const char* row :
                 {"'complete', 3", "'unfinished', 0", "'usage', 0", "'port_failure', 0",
                  "'port_failure', 2", "'cancelled', 0", "'no_erase_answer', 0"}) {
                steps.push_back(row);
            }
            for (const char* sql : steps) {
                const QString text = QString::fromLatin1(sql);
                ASSERT_TRUE(q.exec(text.startsWith(u'\'')
                                       ? QStringLiteral("INSERT INTO quill_attempt (started_ms, "
                                                        "records_total, data_bytes_sent, "
                                                        "data_bytes_total, outcome, records_sent) "
                                                        "VALUES (1, 3, 0, 0, ") +
                                             text + u')'
                                       : text))
                    << sql << q.lastError().text().toStdString();
            }
            // Version 3 as its own upgrade made it.
            for (const QString& sql : version == 3 ? schema::upgradeFrom2() : QStringList()) {
                ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("old"));
        ASSERT_TRUE(HistoryStore::open(where)); // once brought up,
        auto store = HistoryStore::open(where); // it is up to date
        ASSERT_TRUE(store) << store.error().text();
        Attempt keyed = sample();
        keyed.key = "k-1";
        keyed.recipe = "sensor@3";
        keyed.workOrder = "4711";
        ASSERT_TRUE((*store)->begin(keyed));
        std::vector<Attempt> rows = all(**store);
        ASSERT_EQ(rows.size(), 8u);
        EXPECT_EQ(std::tuple(rows[0].key, rows[0].serial, rows[0].unitKey, rows[0].recipe,
                             rows[0].workOrder), // the new row
                  std::tuple("k-1", "1017", "k-1", "sensor@3", "4711"));
        std::string kinds;
        std::set<std::string> unitKeys;
        for (auto row = rows.rbegin(); row + 1 != rows.rend(); ++row) {
            kinds += row->attemptNo ? std::to_string(*row->attemptNo) : "-";
            unitKeys.insert(row->unitKey);
        }
        EXPECT_EQ(kinds, "11--1-1");
        EXPECT_EQ(std::tuple(unitKeys.size(), unitKeys.count("")), std::tuple(7u, 0u));
        EXPECT_EQ(std::tuple(rows[7].port, rows[7].outcome, rows[7].recordsSent, rows[7].key),
                  std::tuple("", "complete", 3, ""));
        // A recipe's name picks its versions alone: not another name that
        // differs in case, or begins with it.
        for (const char* name : {"Sensor@3", "sensors@1", "sensor_@1"}) {
            keyed.key = name;
            keyed.recipe = name;
            ASSERT_TRUE((*store)->begin(keyed));
        }
        HistoryFilter byName;
        byName.recipe = "sensor";
        auto picked = (*store)->query(byName);
        ASSERT_TRUE(picked) << picked.error().text();
        ASSERT_EQ(picked->size(), 1u);
        EXPECT_EQ((*picked)[0].key, "k-1");
    }
}

// Files that may not grow stand for a full disk: every write says that it
// failed, and none is done in part (a number is not spent without its row).
TEST(SqliteHistory, SaysSoWhenItsDiskIsFull) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("history.sqlite")).toStdString();
    auto store = HistoryStore::open(sqliteHistory(path));
    ASSERT_TRUE(store);
    Attempt a = sample();
    ASSERT_TRUE((*store)->begin(a));
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const rlimit none{0, before.rlim_max};
    const auto signal = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &none);
    Attempt b = sample();
    b.key = "b";
    const HistoryResult<int64_t> id = (*store)->begin(b);
    const HistoryStatus ended = (*store)->end(a);
    const HistoryResult<uint64_t> drawn = (*store)->drawSerial("s", 5, &b);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signal);
    for (const auto& error : {id ? HistoryError{} : id.error(), ended.value_or(HistoryError{}),
                              drawn ? HistoryError{} : drawn.error()}) {
        EXPECT_EQ(std::tuple(error.what, error.where), std::tuple(text::HistoryNotWritten, path));
    }
    const std::vector<Attempt> rows = all(**store);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].outcome, "unfinished");
    EXPECT_EQ(*(*store)->drawSerial("s", 5), 5u);
}

// A counter whose server was restarted draws on a new connection at once.
TEST(PostgresHistory, ASerialCounterOutlivesARestartOfItsServer) {
    SerialCounter counter(*parseHistoryUrl(server().url(server().newDatabase())));
    for (const uint64_t expected : {1u, 2u}) {
        const auto drawn = counter.draw("s", 1, std::chrono::seconds(5));
        EXPECT_EQ(drawn ? *drawn : 0, expected) << (drawn ? "" : drawn.error().text());
        server().stop(true);
        ASSERT_TRUE(server().startAgain()) << server().failure();
    }
}

TEST(PostgresHistory, NeverShowsThePassword) {
    const std::string database = server().newDatabase();
    ASSERT_EQ(server().failure(), "");
    const std::pair<const char*, std::string> cases[] = {
        {"wrong password", server().url(database, "Wr0ng-pw")},
        {"no such database", server().url("nothere")},
        {"nobody listening", "postgresql://quill:s3cret-Pa55@127.0.0.1:1/x"},
        {"the password is the user's name", server().url(database, "quill")},
    };
    for (const auto& [name, url] : cases) {
        SCOPED_TRACE(name);
        const HistoryLocation where = *parseHistoryUrl(url);
        const auto store = HistoryStore::open(where);
        ASSERT_FALSE(store);
        EXPECT_EQ(store.error().where, where.shown());
        EXPECT_NE(store.error().why, "");
        for (const char* password : {PgServer::Password, "Wr0ng-pw"}) {
            EXPECT_EQ(store.error().text().find(password), std::string::npos)
                << store.error().text();
        }
        EXPECT_EQ(store.error().text().find("***\""), std::string::npos) << store.error().text();
    }
}

} // namespace
} // namespace quill
