-- The holiday calendar, one row per holiday date.
CREATE TABLE HolidayData (
  HolidayNo INTEGER PRIMARY KEY AUTOINCREMENT,
  YearNo INTEGER NOT NULL DEFAULT 0,
  MonthNo INTEGER NOT NULL DEFAULT 0,
  DayNo INTEGER NOT NULL DEFAULT 0,
  HolidayName VARCHAR(20) DEFAULT '',
  UNIQUE (YearNo, MonthNo, DayNo)
);
