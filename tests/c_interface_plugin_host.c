/* Loads a plugin with dlopen and codes its arguments through it, printing
 * "CODE TEXT" a line, for the test that compares it with wordcode:
 *   c_interface_plugin_host PLUGIN WORD... */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef int PluginCode(const char*, size_t, uint32_t*, char*, size_t);

int main(int argc, char** argv) {
    void* plugin;
    PluginCode* code;
    int i;
    if (argc < 2) {
        fprintf(stderr, "usage: c_interface_plugin_host PLUGIN WORD...\n");
        return 2;
    }
    plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (plugin == NULL) {
        fprintf(stderr, "c_interface_plugin_host: %s\n", dlerror());
        return 1;
    }
    /* A function pointer from dlsym's object pointer, as POSIX allows. */
    *(void**)(&code) = dlsym(plugin, "plugin_code");
    if (code == NULL) {
        fprintf(stderr, "c_interface_plugin_host: %s\n", dlerror());
        return 1;
    }
    for (i = 2; i < argc; ++i) {
        uint32_t result = 0;
        char text[256];
        if (code(argv[i], strlen(argv[i]), &result, text, sizeof text) != 0) {
            fprintf(stderr, "c_interface_plugin_host: the plugin failed on argument %d\n", i - 1);
            return 1;
        }
        printf("%08lX %s\n", (unsigned long)result, text);
    }
    dlclose(plugin);
    return 0;
}
