// SPDX-License-Identifier: MIT
#pragma once
// Where the history is kept: an SQLite file on this station, or a
// PostgreSQL database shared by a line, named by a URL
//
//     postgresql://user[:password]@host[:port]/database[?parameters]
//
// with the parameters host (a socket folder, for a server on this
// station), port, user, password, dbname, sslmode and connect_timeout. A
// password is better kept in ~/.pgpass; one given here is used to connect
// and shown nowhere.

#include "history/historyerror.h"
#include "platform/settingsstore.h"

#include <optional>
#include <string>
#include <string_view>

namespace quill {

struct HistoryLocation {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    std::string path; // Sqlite: the file
    // Postgres; what is empty is left to the client library's defaults.
    std::string user;
    std::string password;
    std::string host; // a host name, an address, or a socket folder
    std::optional<int> port;
    std::string database;
    std::string sslmode;
    int connectTimeout = 5; // seconds: a server that cannot be reached must not hold a download
    // The user named it (a URL, a path); the station's own file is not
    // followed through a symbolic link.
    bool named = true;

    // The file, or the URL with its password as "***": what messages show.
    std::string shown() const;
    // The file, or the URL without its password (which ~/.pgpass then
    // gives): what a command line shown to be run again holds.
    std::string withoutPassword() const;

  private:
    std::string text(bool passwordShownHidden) const;
};

// The SQLite file at `path`.
HistoryLocation sqliteHistory(std::string path);

// The file of the history on this station: history.sqlite in this
// program's data folder (history/ownfolders.h). Empty when there is none.
std::string defaultHistoryPath();

// A postgresql:// (or postgres://) URL as above.
HistoryResult<HistoryLocation> parseHistoryUrl(std::string_view url);

// The history a program was told of (--history-url, or [History] URL in the
// settings): such a URL, or the absolute path of an SQLite file; empty
// names the file of this station.
// A URL that asks for TLS where this build has none is refused here.
HistoryResult<HistoryLocation> historyAt(std::string_view url);

// A PostgreSQL history that asks for TLS (sslmode require, verify-ca or
// verify-full) on a build whose client library has none (the Windows
// build's): the error to refuse it with before anything is opened, rather
// than libpq's at the first connection, after the device has begun.
// `url` and `settings` name the history as for historyLocation().
HistoryStatus tlsRefusal(const SettingsStore& settings, std::string_view url);

// The history a program uses: `url` when one was given (--history-url),
// else the one the settings name under [History] URL, else the file of
// this station.
HistoryResult<HistoryLocation> historyLocation(const SettingsStore& settings,
                                               std::string_view url = {});

} // namespace quill
