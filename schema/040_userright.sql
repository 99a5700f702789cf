-- Users of the suite. PasswordHash holds the libsodium argon2id string; no password is stored.
CREATE TABLE UserData (
  UserID VARCHAR(20) NOT NULL COLLATE NOCASE PRIMARY KEY,
  UserName VARCHAR(50) NOT NULL DEFAULT '',
  PasswordHash VARCHAR(255) NOT NULL DEFAULT '',
  Administrator SMALLINT NOT NULL DEFAULT 0
);
-- Rights mask of a user for one program code (bits: 1 Add, 2 Search, 4 Edit, 8 Delete, 16 OK,
-- 32 Cancel, 64 Print); no row means no right. Administrators hold every right without rows.
CREATE TABLE UserRight (
  UserID VARCHAR(20) NOT NULL COLLATE NOCASE,
  ProgramCode VARCHAR(50) NOT NULL COLLATE NOCASE,
  RightMask INTEGER NOT NULL DEFAULT 0,
  UNIQUE (UserID, ProgramCode)
);
-- The departments a user may see; a user without rows sees every department.
CREATE TABLE UserRightDept (
  UserID VARCHAR(20) NOT NULL COLLATE NOCASE,
  DepartmentNo VARCHAR(20) NOT NULL COLLATE NOCASE,
  UNIQUE (UserID, DepartmentNo)
);
-- Run log: who ran or changed what under which program, and when.
CREATE TABLE ProgramRun (
  DataNo INTEGER PRIMARY KEY AUTOINCREMENT,
  UserID VARCHAR(20) NOT NULL DEFAULT '' COLLATE NOCASE,
  ProgramCode VARCHAR(50) NOT NULL DEFAULT '' COLLATE NOCASE,
  RunTime DATETIME,
  Detail VARCHAR(255) NOT NULL DEFAULT ''
);
