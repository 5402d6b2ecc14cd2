#include "application/ProxyInformation.h"

// This platform keeps no proxy settings the bootstrap could read.
const ProxyInformation ProxyInformation::instance{};

void ProxyInformation::_fetchProxyAutoConfigURL(ProxyConfig&) {}
void ProxyInformation::_fetchManualProxy(ProxyConfig&) {}
void ProxyInformation::_fetchProxyBypassList(ProxyConfig&) {}
