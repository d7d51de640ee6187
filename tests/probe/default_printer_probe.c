/* Prints the default printer as a program started with its own environment
 * (HOME, LPDEST, PRINTER) sees it through the public interface. */
#include <stdio.h>

#include "kbrapi101.h"

int main(void) {
    char name[KB_STRING_SIZE] = {0};
    int32_t job = kbCreate(KB_KIND_PDF, 0, 0, 0, 0, 0, NULL);
    if (job <= 0) return 1;
    int32_t rc = kbGetString(job, KB_STRING_DEFAULT_PRINTER, name);
    kbClose(job);
    if (rc < 0) return 2;
    printf("%s\n", name);
    return 0;
}
