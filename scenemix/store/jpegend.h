#pragma once
// Whether a JPEG file holds its whole picture: its segments walked from the
// start, the entropy-coded data of every scan skipped up to the marker that
// follows it, until the end of image (EOI). A file cut short, which libjpeg
// decodes without a word with its missing part grey, ends before that
// marker. Whatever follows the marker (a phone's trailer, a motion photo's
// video) is not read.

class QIODevice;

// Reads from the device's position onwards and puts the position back.
// False also when the device fails to read (a decode being stopped).
bool jpegHasItsEnd(QIODevice& device);
