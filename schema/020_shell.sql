-- Program codes of the menu, rebuilt by the main program from the menu ini.
CREATE TABLE ProgramCode (
  ProgramCodeNo INTEGER NOT NULL DEFAULT 0,
  ProgramCode VARCHAR(50) NOT NULL COLLATE NOCASE PRIMARY KEY,
  ProgramName VARCHAR(100) NOT NULL DEFAULT '',
  ProgramMain SMALLINT NOT NULL DEFAULT 0,
  ProgramMainNo INTEGER NOT NULL DEFAULT 0,
  Selected SMALLINT NOT NULL DEFAULT 0
);

-- Times of day kept by the settings window of the automatic import; one row per time.
CREATE TABLE CheckAutoRun (
  CTime VARCHAR(5) NOT NULL COLLATE NOCASE PRIMARY KEY,
  CGot SMALLINT NOT NULL DEFAULT 0,
  CDate DATE
);
