-- Holidays and common strings: the holiday calendar and the user-defined phrases.

-- The holiday calendar, one row per holiday date. The holiday window writes it; the arrangement,
-- the analysis and the result view read YearNo, MonthNo and DayNo. The unique key keeps two
-- workstations from storing one date twice.
CREATE TABLE HolidayData (
  HolidayNo INTEGER PRIMARY KEY AUTOINCREMENT,
  YearNo INTEGER NOT NULL DEFAULT 0,
  MonthNo INTEGER NOT NULL DEFAULT 0,
  DayNo INTEGER NOT NULL DEFAULT 0,
  HolidayName VARCHAR(20) DEFAULT '',
  UNIQUE (YearNo, MonthNo, DayNo)
);

-- Phrases other windows offer: StringID is the function prefix (O overtime reason, L leave
-- reason, M mail mark, none for a common string) followed by the identifier the user typed.
-- StringKey orders the reason lists of the punch windows; nothing writes it.
CREATE TABLE DefineString (
  StringID VARCHAR(21) NOT NULL COLLATE NOCASE PRIMARY KEY,
  StringName VARCHAR(80) NOT NULL DEFAULT '',
  UserID VARCHAR(20) DEFAULT '' COLLATE NOCASE,
  StringKey INTEGER DEFAULT 0
);
