// When PDF and printer pages make their page bitmap: at the first read of
// its pixels (the default), or as the page opens (KBRAPI101_EAGER_PAGE_BITMAP
// set to anything but "0", read once per process). Both give the same pages;
// the eager mode is what the tests compare the default against.
#pragma once

bool eagerPageBitmap();
// Tests switch the mode within one process; true/false, or back to the
// environment's choice with resetPageBitmapMode.
void setEagerPageBitmap(bool eager);
void resetPageBitmapMode();
