// SPDX-License-Identifier: MIT
// What surrounds the store: the JSON string writer, the history URL, the
// date a listing starts at, the three forms of the listing, and the
// SHA-256 of a file.

#include "history/historyformat.h"
#include "history/historylocation.h"
#include "history/historyyield.h"
#include "history/unityield.h"
#include "history/yieldformat.h"
#include "shared/utf8text.h"

#include <gtest/gtest.h>

#include <array>

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace quill {
namespace {

TEST(JsonString, EscapesByteByByte) {
    const struct {
        const char* name;
        std::string bytes, json;
    } cases[] = {
        {"empty", "", R"("")"},
        {"quote and backslash", R"(say "x\y")", R"("say \"x\\y\"")"},
        {"named controls", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"other controls", std::string("\x00\x01\x1f\x7f", 4), R"("\u0000\u0001\u001f\u007f")"},
        {"slash stays", "/dev/ttyUSB0", R"("/dev/ttyUSB0")"},
        {"UTF-8 of two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
         "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
        {"Latin-1 byte", "firm\xe9.hex", R"("firm\u00e9.hex")"},
        {"stray bytes", "\xff\xfe", R"("\u00ff\u00fe")"},
        {"lone continuation byte", "a\x80z", R"("a\u0080z")"},
        {"overlong slash", "\xc0\xaf", R"("\u00c0\u00af")"},
        {"overlong three bytes", "\xe0\x80\xaf", R"("\u00e0\u0080\u00af")"},
        {"surrogate", "\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", R"("\u00f4\u0090\u0080\u0080")"},
        {"cut short at the end", "ok\xe2\x82", R"("ok\u00e2\u0082")"},
        {"cut short before ASCII", "\xe2\x82x", R"("\u00e2\u0082x")"},
        {"valid after invalid", "\xff\xc3\xa9", "\"\\u00ff\xc3\xa9\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonString(c.bytes), c.json) << c.name;
    }
}

TEST(HistoryUrl, IsReadAndShownWithoutItsPassword) {
    const struct {
        const char* url;
        const char *user, *password, *host;
        int port;
        const char *database, *shown;
    } cases[] = {
        {"postgresql://op@db.line/quill", "op", "", "db.line", -1, "quill",
         "postgresql://op@db.line/quill"},
        {"postgres://op:pw@10.0.0.5:6543/quill", "op", "pw", "10.0.0.5", 6543, "quill",
         "postgresql://op:***@10.0.0.5:6543/quill"},
        {"postgresql://op:p%40ss%3A@[::1]:5432/q%20db", "op", "p@ss:", "::1", 5432, "q db",
         "postgresql://op:***@[::1]:5432/q db"},
        {"postgresql://op@/quill?host=/run/postgresql&port=5433&password=pw", "op", "pw",
         "/run/postgresql", 5433, "quill", "postgresql://op:***@:5433/quill?host=/run/postgresql"},
        {"/srv/quill/line.sqlite", "", "", "", -1, "", "/srv/quill/line.sqlite"},
        // Hidden where it stands, not by its text: the user's name stays.
        {"postgresql://quill:quill@db/quill", "quill", "quill", "db", -1, "quill",
         "postgresql://quill:***@db/quill"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto where = historyAt(c.url);
        ASSERT_TRUE(where) << where.error().text();
        EXPECT_EQ(std::tuple(where->user, where->password, where->host, where->port.value_or(-1),
                             where->database, where->shown()),
                  std::tuple(c.user, c.password, c.host, c.port, c.database, c.shown));
    }
    for (const char* bad :
         {"mysql://op@h/q", "postgresql://op:pw@h:99999/q", "postgresql://op:pw@h/q?options=-c%20x",
          "postgresql://op:pw@h/q?sslmode=a%20b", "postgresql://op:pw@[::1/q", "line.sqlite"}) {
        SCOPED_TRACE(bad);
        const auto where = historyAt(bad);
        ASSERT_FALSE(where);
        EXPECT_EQ(where.error().text().find("pw"), std::string::npos) << where.error().text();
    }
}

TEST(HistoryListing, StartsAtTheDateGiven) {
    const QDateTime midnight = QDate(2026, 12, 6).startOfDay();
    EXPECT_EQ(parseSince("2026-12-06"), midnight.toMSecsSinceEpoch());
    EXPECT_EQ(parseSince("2026-12-06T14:30"),
              midnight.addSecs(14 * 3600 + 1800).toMSecsSinceEpoch());
    EXPECT_EQ(parseSince("2026-12-06T14:30:00Z"), 1796567400000);
    EXPECT_EQ(parseSince("2026-12-06T14:30:00+01:00"), 1796563800000);
    for (const char* bad : {"2026-13-01", "06.12.2026", "yesterday", ""}) {
        EXPECT_FALSE(parseSince(bad)) << bad;
    }
}

// The highest bar, and the step and top of the count axis drawn beside it.
TEST(YieldAxis, StepsAreRoundAndWhole) {
    const std::array<std::array<int, 3>, 13> cases{{
        {0, 1, 1},
        {1, 1, 1},
        {3, 1, 3},
        {5, 1, 5},
        {6, 2, 6},
        {7, 2, 8},
        {10, 2, 10},
        {11, 5, 15},
        {20, 5, 20},
        {26, 10, 30},
        {101, 50, 150},
        {999, 200, 1000},
        {12345, 5000, 15000},
    }};
    for (const auto& [highest, step, top] : cases) {
        const YieldAxis axis = yieldAxis(highest);
        EXPECT_EQ(axis.step, step) << highest;
        EXPECT_EQ(axis.top, top) << highest;
    }
}

// A shift as an operator runs it, counted by hand: first pass and final
// yield of the units, with what never reached a device, what was stopped
// and what still runs counted apart.
TEST(UnitYield, CountsUnitsNotAttempts) {
    using O = Outcome;
    const std::vector<UnitRow> shift = {
        {"a", 1, O::Complete, 1},
        {"b", 2, O::Complete, 5}, // its retry, given before its first pass
        {"b", 1, O::NoEraseAnswer, 2},
        {"c", 1, O::PortFailure, 3},
        {"c", 2, O::IdleTimeout, 6}, // failed twice
        {"d", 1, O::Interrupted, 4}, // stopped, then done
        {"d", 2, O::Complete, 7},
        {"e", 1, O::Interrupted, 4}, // stopped and left
        {"f", std::nullopt, O::Cancelled, 4},
        {"g", std::nullopt, O::PortFailure, 4}, // the port was missing
        {"g", 1, O::Complete, 8},               // ... and then there
        {"h", 1, O::Unfinished, 9},
    };
    const UnitYield y = unitYield(shift);
    EXPECT_EQ(
        y,
        (UnitYield{
            .units = 5, .firstPass = 3, .final = 4, .stopped = 1, .notStarted = 2, .running = 1}));
    EXPECT_EQ(yieldPercentText(y.firstPassPercent()), "60");
    EXPECT_EQ(yieldPercentText(y.finalPercent()), "80");
    EXPECT_EQ(yieldPercentText(200.0 / 3), "66.7");
    EXPECT_EQ(yieldPercentText(unitYield({}).finalPercent()), "-");
}

std::vector<Attempt> listed() {
    const int64_t at = 1796567400000;
    return {Attempt{.id = 8,
                    .startedMs = at + 100000,
                    .port = "/dev/ttyUSB1",
                    .filePath = "\x1b[2Jfirm\xe9.hex",
                    .outcome = "unfinished"},
            Attempt{.id = 7,
                    .startedMs = at,
                    .endedMs = at + 42500,
                    .operatorName = "J\xc3\xb6rg", // its width is that of 4 characters
                    .port = "COM1",
                    .usbSerial = "A5,B",
                    .filePath = "fw \"v2\".hex",
                    .sha256 = "0123456789abcdef",
                    .recordsSent = 10,
                    .recordsTotal = 10,
                    .outcome = "complete",
                    .exitCode = 0,
                    .lastMessage = "line one\nline two",
                    .traceFile = "t\r.log",
                    .batch = "B",
                    .unit = 3,
                    .unitKey = "u-7",
                    .attemptNo = 2}};
}

// CSV and JSON lines carry every field, null in JSON where unknown; a byte
// that is not UTF-8 stays readable as its escape. A CSV field is quoted
// for a quote, a comma, a CR or an LF, each found alone in a field here.
TEST(HistoryListing, InItsThreeForms) {
    EXPECT_EQ(historyCsv(listed()),
              "id,started,ended,seconds,station,operator,program,version,port,device_path,by_id,"
              "usb_serial,baud,device,file,file_size,file_sha256,records_sent,records_total,"
              "data_bytes_sent,data_bytes_total,outcome,exit_code,last_message,trace_file,batch,"
              "unit,serial,unit_key,attempt,kind\r\n"
              "8,2026-12-06T14:31:40.000Z,,,,,,,/dev/ttyUSB1,,,,,,\x1b[2Jfirm\xe9.hex,,,0,0,0,"
              "0,unfinished,,,,,,,,,not_started\r\n"
              "7,2026-12-06T14:30:00.000Z,2026-12-06T14:30:42.500Z,42.500,,J\xc3\xb6rg,,,COM1,,,"
              "\"A5,B\",,,"
              "\"fw \"\"v2\"\".hex\",,0123456789abcdef,10,10,0,0,complete,0,"
              "\"line one\nline two\",\"t\r.log\",B,3,,u-7,2,unit\r\n");
    const std::string out = historyJsonLines(listed());
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              R"({"id": 8, "started": "2026-12-06T14:31:40.000Z", "ended": null, "seconds": null, )"
              R"("station": null, "operator": null, "program": null, "version": null, )"
              R"("port": "/dev/ttyUSB1", "device_path": null, "by_id": null, "usb_serial": null, )"
              R"("baud": null, "device": null, "file": "\u001b[2Jfirm\u00e9.hex", )"
              R"("file_size": null, "file_sha256": null, "records_sent": 0, "records_total": 0, )"
              R"("data_bytes_sent": 0, "data_bytes_total": 0, "outcome": "unfinished", )"
              R"("exit_code": null, "last_message": null, "trace_file": null, "batch": null, )"
              R"("unit": null, "serial": null, "unit_key": null, "attempt": null, )"
              R"("kind": "not_started"})"
              "\n");
    const QJsonObject done =
        QJsonDocument::fromJson(QByteArray::fromStdString(out.substr(out.find('\n') + 1))).object();
    EXPECT_EQ(std::tuple(done[u"seconds"].toDouble(), done[u"last_message"].toString()),
              std::tuple(42.5, QStringLiteral("line one\nline two")));
    EXPECT_EQ(historyTable(listed()),
              "STARTED (UTC)        PORT          FILE              SHA-256       OUTCOME     "
              "RECORDS  SECONDS  STATION  OPERATOR  BATCH\n"
              "2026-12-06 14:31:40  /dev/ttyUSB1  ?[2Jfirm\\xe9.hex                unfinished  "
              "0/0\n"
              "2026-12-06 14:30:00  COM1          fw \"v2\".hex       0123456789ab  complete    "
              "10/10    42.5              J\xc3\xb6rg      B #3\n");
}

// --history --yield: a unit counts in the day (UTC) or batch of its first
// attempt, even when a retry falls on the next; the three forms carry the
// same columns, a percentage none where no unit was judged.
TEST(YieldListing, GroupsUnitsByTheirFirstAttempt) {
    const int64_t day = 1765065600000; // 2025-12-07T00:00Z
    const int64_t late = day - 60000;  // 23:59 the day before
    const std::vector<Attempt> rows{
        {.startedMs = late,
         .outcome = "no_erase_answer",
         .batch = "B",
         .unitKey = "a",
         .attemptNo = 1},
        {.startedMs = day + 1,
         .outcome = "complete",
         .batch = "B",
         .unitKey = "a",
         .attemptNo = 2,
         .workOrder = "4711"},
        {.startedMs = day + 2,
         .outcome = "complete",
         .batch = "B",
         .unitKey = "b",
         .attemptNo = 1,
         .workOrder = "4711"},
        {.startedMs = day + 3, .outcome = "port_failure", .unitKey = "c"},
        {.startedMs = day + 4, .outcome = "interrupted", .unitKey = "d", .attemptNo = 1},
    };
    const auto grouped = [&](YieldBy by) {
        YieldGroups groups(by);
        for (const Attempt& a : rows) {
            groups.add(a);
        }
        return groups.groups();
    };
    EXPECT_EQ(yieldTable(grouped(YieldBy::Day), YieldBy::Day),
              "DAY (UTC)   UNITS  FIRST PASS    %  FINAL    %  STOPPED  NOT STARTED  RUNNING\n"
              "2025-12-06      1           0    0      1  100        0            0        0\n"
              "2025-12-07      1           1  100      1  100        1            1        0\n");
    EXPECT_EQ(yieldCsv(grouped(YieldBy::Batch), YieldBy::Batch),
              "batch,units,first_pass,first_pass_percent,final,final_percent,stopped,not_started,"
              "running\r\n"
              ",0,0,,0,,1,1,0\r\n"
              "B,2,1,50,2,100,0,0,0\r\n");
    EXPECT_EQ(yieldJsonLines(grouped(YieldBy::Order), YieldBy::Order),
              R"({"work_order": null, "units": 0, "first_pass": 0, "first_pass_percent": null, )"
              R"("final": 0, "final_percent": null, "stopped": 1, "not_started": 1, "running": 0})"
              "\n"
              R"({"work_order": "4711", "units": 2, "first_pass": 1, "first_pass_percent": 50, )"
              R"("final": 2, "final_percent": 100, "stopped": 0, "not_started": 0, "running": 0})"
              "\n");
}

} // namespace
} // namespace quill
