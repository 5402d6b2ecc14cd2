/* Run once at configure time: prints what this libcurl reports it is built with, then every
 * shared object the process has loaded, so the build can credit exactly the libraries that
 * libcurl brings along and find the Debian package of each. One "key text" pair per line. */
#define _GNU_SOURCE
#include <curl/curl.h>
#include <link.h>
#include <stdio.h>

static void print(const char* key, const char* text) {
    if (text && text[0]) printf("%s %s\n", key, text);
}

static int printObject(struct dl_phdr_info* info, size_t size, void* data) {
    (void)size;
    (void)data;
    print("object", info->dlpi_name);
    return 0;
}

int main(void) {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    print("libcurl", info->version);
    print("ssl", info->ssl_version);
    print("libz", info->libz_version);
    if (info->age >= CURLVERSION_SECOND) print("ares", info->ares);
    if (info->age >= CURLVERSION_THIRD) print("libidn", info->libidn);
    if (info->age >= CURLVERSION_FOURTH) print("libssh", info->libssh_version);
    if (info->age >= CURLVERSION_FIFTH) print("brotli", info->brotli_version);
    if (info->age >= CURLVERSION_SIXTH) print("nghttp2", info->nghttp2_version);
    if (info->age >= CURLVERSION_SIXTH) print("quic", info->quic_version);
    if (info->age >= CURLVERSION_EIGHTH) print("zstd", info->zstd_version);
    if (info->age >= CURLVERSION_NINTH) print("hyper", info->hyper_version);
    if (info->age >= CURLVERSION_TENTH) print("gsasl", info->gsasl_version);
    dl_iterate_phdr(printObject, NULL);
    return 0;
}
