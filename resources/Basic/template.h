#ifndef UNTITLE_H
#define UNTITLE_H

#endif /* UNTITLE_H */
