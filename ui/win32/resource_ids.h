// Resource identifiers shared by the resource script and the window code.
#pragma once

// The program's icon (three figures).
#define IDI_ZUMT 1

// The button pictures: IDB_PICTURES + 10 * picture + size, the pictures in
// the order of ButtonPicture (button_pictures.h), the sizes 24, 36 and 48
// pixels square (0, 1, 2). Each is a 24-bit bitmap on magenta (255, 0, 255),
// the colour drawn transparent.
#define IDB_PICTURES 100
#define ZUMT_PICTURE_ID(picture, size) (IDB_PICTURES + 10 * (picture) + (size))
