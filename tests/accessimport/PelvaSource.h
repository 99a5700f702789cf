/*
 * Supplies the SQL text that drops and rebuilds six source tables, so each test that runs it
 * starts from the same rows even after an earlier one added events or dropped iodata.
 */
#pragma once
// The PELVA product's source tables with a few rows, as a script for a PostgreSQL database
// (its statements end with ";" and a line break).
namespace qztest {

inline const char* const kPelvaSource = R"(
DROP TABLE IF EXISTS iodata, carddata, users, depdata, doors, controllers;
CREATE TABLE depdata (depid varchar(20), depname varchar(40), depdesc varchar(40));
CREATE TABLE users (id integer, empno varchar(20), name varchar(40), depid varchar(20));
CREATE TABLE carddata (cardid integer, cardcode varchar(30), uid integer);
CREATE TABLE controllers (ctrlno integer, ctrlname varchar(40));
CREATE TABLE doors (ctrlno integer, doorno integer, doorname varchar(40));
CREATE TABLE iodata (id integer, cardno integer, iodate timestamp(3), iotime varchar(8), iostatus integer, ctrlno integer, doorno integer);
INSERT INTO depdata VALUES ('D1', 'Sales', 'Sales floor');
INSERT INTO users VALUES (1, 'E1', 'Ann', 'D1'), (2, ' ', 'Blank', 'D1'), (3, 'E3', 'Cid', 'D1');
INSERT INTO carddata VALUES (100, '12345', 1), (101, NULL, 3);
INSERT INTO controllers VALUES (2, 'Hall'), (3, 'Yard');
INSERT INTO doors VALUES (2, 1, 'Hall in'), (2, 3, 'Hall side'), (3, 1, 'Yard gate');
INSERT INTO iodata VALUES (1, 100, '2026-03-01 08:05:03.750', '', 11, 2, 3);
INSERT INTO iodata VALUES (1, 100, '2026-03-02 23:59:59.999', '', 12, 2, 3);
INSERT INTO iodata VALUES (1, 100, '2026-03-03 00:00:00', '', 11, 2, 3);
INSERT INTO iodata VALUES (3, 101, '2026-03-01 09:00:00', '', 11, 0, 1);
INSERT INTO iodata VALUES (3, 101, '2026-03-01 10:00:00', '', 11, 3, 1);
)";

} // namespace qztest
