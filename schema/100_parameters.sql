-- Attendance parameters: attend types (codes of day statuses, leave and overtime kinds) and
-- one attendance rule per holder (balances, overtime switches, mail list and week rule).
CREATE TABLE AttendType (
  AttendNo VARCHAR(10) NOT NULL COLLATE NOCASE PRIMARY KEY,
  AttendName VARCHAR(50) NOT NULL DEFAULT '',
  AttendIndex SMALLINT NOT NULL DEFAULT 0,
  AttendGroup SMALLINT NOT NULL DEFAULT 0,
  Visible SMALLINT NOT NULL DEFAULT 1,
  AbsenceVisible SMALLINT NOT NULL DEFAULT 0,
  AttendUnit SMALLINT NOT NULL DEFAULT 1,
  CountRatio DOUBLE NOT NULL DEFAULT 1,
  Remarks VARCHAR(50) DEFAULT '',
  Picture BLOB,
  CheckMark SMALLINT NOT NULL DEFAULT 0
);
CREATE INDEX AttendType_Index ON AttendType (AttendIndex);
-- Group 3 leave, 1 overtime, 0 day statuses. The analysis scans them in AttendIndex order.
-- CheckMark 1: a code the analysis, the leave rules or the arrangement rely on; it cannot be
-- deleted. Visible: the statistics show the count of the codes whose rows carry no minutes (2)
-- and the time and count of the others (3).
INSERT INTO AttendType (AttendNo, AttendName, AttendIndex, AttendGroup, Visible, AbsenceVisible, AttendUnit, CountRatio, CheckMark) VALUES
  ('AH', 'Day Off', 11, 3, 3, 0, 30, 1, 1),
  ('SH', 'Annual Holiday', 12, 3, 3, 1, 30, 1, 1),
  ('BX', 'Patch Holiday', 13, 3, 3, 1, 30, 1, 1),
  ('FP', 'Forgotten Punch', 14, 3, 3, 1, 1, 1, 1),
  ('WP', 'Business Trip', 15, 3, 3, 1, 30, 1, 1),
  ('SL', 'Sick Leave', 16, 3, 3, 1, 30, 1, 0),
  ('AJ', 'Overtime', 21, 1, 3, 0, 30, 1, 1),
  ('JJ', 'Overtime Without Shift', 22, 1, 3, 0, 30, 1, 1),
  ('NC', 'Missing Punch', 31, 0, 2, 1, 1, 1, 1),
  ('LA', 'Late', 32, 0, 3, 1, 1, 1, 1),
  ('EA', 'Early Leave', 33, 0, 3, 1, 1, 1, 1),
  ('LW', 'Short Working Time', 34, 0, 3, 1, 1, 1, 1),
  ('XX', 'Absent', 35, 0, 3, 1, 1, 1, 1),
  ('CS', 'Shift Changed', 36, 0, 2, 0, 1, 1, 1),
  ('RM', 'Changed By Hand', 37, 0, 2, 0, 1, 1, 1),
  ('VV', 'Normal', 38, 0, 2, 0, 1, 1, 1);

CREATE TABLE AttendRule (
  HolderNo VARCHAR(20) NOT NULL COLLATE NOCASE PRIMARY KEY,
  StandardWorkTime INTEGER NOT NULL DEFAULT 0,
  SpecialHoliday INTEGER NOT NULL DEFAULT 0,
  BatchHoliday INTEGER NOT NULL DEFAULT 0,
  BecomePatch SMALLINT NOT NULL DEFAULT 0,
  PatchRatio DOUBLE NOT NULL DEFAULT 1,
  OtNoArrange SMALLINT NOT NULL DEFAULT 0,
  -- Up to ten entries "address[name];", kept whole.
  MailList TEXT DEFAULT '',
  Arrange1 VARCHAR(10) DEFAULT '' COLLATE NOCASE,
  Arrange2 VARCHAR(10) DEFAULT '' COLLATE NOCASE,
  Arrange3 VARCHAR(10) DEFAULT '' COLLATE NOCASE,
  Arrange4 VARCHAR(10) DEFAULT '' COLLATE NOCASE,
  Arrange5 VARCHAR(10) DEFAULT '' COLLATE NOCASE,
  Arrange6 VARCHAR(10) DEFAULT '' COLLATE NOCASE,
  Arrange7 VARCHAR(10) DEFAULT '' COLLATE NOCASE,
  VacationArrange SMALLINT NOT NULL DEFAULT 0,
  KeepArrange SMALLINT NOT NULL DEFAULT 0
);

-- Seniority rules of the annual holiday: five brackets of years with their days, a yearly
-- increment from a seniority on, hours per holiday day, days per seniority year and a ceiling in
-- days. An empty bracket bound is NULL.
CREATE TABLE SpecialRule (
  RuleNo VARCHAR(20) NOT NULL COLLATE NOCASE PRIMARY KEY,
  RuleName VARCHAR(50) NOT NULL DEFAULT '',
  BaseDate DATE,
  SYear1 DOUBLE,
  EYear1 DOUBLE,
  Day1 INTEGER,
  SYear2 DOUBLE,
  EYear2 DOUBLE,
  Day2 INTEGER,
  SYear3 DOUBLE,
  EYear3 DOUBLE,
  Day3 INTEGER,
  SYear4 DOUBLE,
  EYear4 DOUBLE,
  Day4 INTEGER,
  SYear5 DOUBLE,
  EYear5 DOUBLE,
  Day5 INTEGER,
  OverYear DOUBLE NOT NULL DEFAULT 0,
  PerYear DOUBLE NOT NULL DEFAULT 0,
  IncDay DOUBLE NOT NULL DEFAULT 0,
  DayHr DOUBLE NOT NULL DEFAULT 0,
  YearDay DOUBLE NOT NULL DEFAULT 0,
  MaxNo DOUBLE,
  LastNo SMALLINT NOT NULL DEFAULT 0
);
