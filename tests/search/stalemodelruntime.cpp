// Stands for a model runtime module of another build: it exports an entry point of an earlier
// revision of the interface, never this build's (see src/search/modelruntime.h).
extern "C" __attribute__((visibility("default"))) void *quorlinModelRuntime0()
{
    return nullptr;
}
