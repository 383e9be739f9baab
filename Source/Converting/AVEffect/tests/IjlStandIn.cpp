// A stand-in for the outside JPEG library: each entry records its call in
// the property record (an int) and returns a value of its own.
extern "C" {
__attribute__((visibility("default"))) int ijlInit(void* props) { return *static_cast<int*>(props) = 1, 0; }
__attribute__((visibility("default"))) int ijlFree(void* props) { return *static_cast<int*>(props) = 2, 0; }
__attribute__((visibility("default"))) int ijlRead(void* props, int io) { return *static_cast<int*>(props) = 3, io; }
#ifndef IJL_WITHOUT_WRITE
__attribute__((visibility("default"))) int ijlWrite(void* props, int io) { return *static_cast<int*>(props) = 4, io + 1; }
#endif
}
