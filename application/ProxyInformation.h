#pragma once
// The system's proxy settings as the launcher start hands them on. This platform reads no
// proxy settings: `ProxyInformation::instance` is made empty during static initialisation and
// every field stays empty for the whole run, so nothing is logged for it and the Java start
// passes no proxy options. Read-only after static initialisation; no lock is needed.
#include <string>

// What a platform that reads the system's proxy settings would collect; nothing here fills it.
struct ProxyConfig {
    std::string autoConfigUrl;
    std::string manualProxy;
    std::string bypassList;
};

struct ProxyInformation {
    std::string autoConfigUrl;  // address of a proxy auto-configuration
    std::string manualProxy;    // a manually specified proxy
    std::string bypassList;     // the proxy bypass list
    std::string proxyHost;      // handed to the Java launcher
    std::string proxyPort;      // handed to the Java launcher

    static const ProxyInformation instance;

    // Each leaves `config` untouched on this platform.
    static void _fetchProxyAutoConfigURL(ProxyConfig& config);
    static void _fetchManualProxy(ProxyConfig& config);
    static void _fetchProxyBypassList(ProxyConfig& config);
};
