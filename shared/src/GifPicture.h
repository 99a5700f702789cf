#pragma once
// GIF pictures through a decoder of the program's own. Qt's reader shows a picture whose data it
// could not read whole (a code stream that stops or ends before the last pixel, codes that name
// no entry of the code table, a code size the data was not coded with) at its full size, with
// the pixels it did not reach left blank, and does not tell so.
#include <QByteArray>
#include <QImage>

namespace qz {

// True when the bytes start like a GIF file.
bool isGif(const QByteArray& data);

// The first image of a GIF file, on its screen (what the image does not cover transparent,
// as are the pixels of the colour its graphic control extension names so): a null image unless
// its code stream gives exactly one pixel for each of the image's, each of a colour of its
// colour table, with codes of the table that stream builds; unless the image lies within its
// screen; and when the screen is larger than pictureSizeAllowed allows. What follows the first
// image's data (further images, the trailer) is not read.
QImage decodeGif(const QByteArray& data);

} // namespace qz
