-- Column layouts of the grids, written by the utility library when a window closes and read
-- back when it is shown. Layout is JSON: the columns in visual order, each named by its field
-- (or header) name with its width and visibility.
CREATE TABLE GridLayout (
  LayoutKey VARCHAR(100) NOT NULL COLLATE NOCASE PRIMARY KEY,
  Layout TEXT NOT NULL DEFAULT ''
);
