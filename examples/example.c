/* Placeholder; the job-frame work replaces it. */
#include <stdio.h>
#include "kbrapi101.h"
int main(void) { printf("open error %d\n", kbGetOpenError()); return 0; }
