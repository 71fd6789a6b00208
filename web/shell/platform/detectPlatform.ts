export type Platform = 'Android' | 'iOS' | 'Windows' | 'macOS-arm' | 'macOS' | 'Linux' | 'unknown';

/** The platform named by a user-agent text; the first matching rule wins. */
export function platformFromUserAgent(userAgent: string, supportsTouchEnd: boolean): Platform {
  const lower = userAgent.toLowerCase();
  if (lower.includes('android')) return 'Android';
  // iPadOS presents itself as a Mac; touch support tells them apart.
  if (/ipad|iphone|ipod/.test(lower) || (userAgent.includes('Mac') && supportsTouchEnd))
    return 'iOS';
  if (lower.includes('win')) return 'Windows';
  if (lower.includes('mac'))
    return lower.includes('arm64') || lower.includes('aarch64') ? 'macOS-arm' : 'macOS';
  if (lower.includes('linux')) return 'Linux';
  return 'unknown';
}

/** The operating system this page runs on, from the browser's user agent. */
export function detectPlatform(): Platform {
  const userAgent = typeof navigator === 'undefined' ? '' : navigator.userAgent;
  const supportsTouchEnd = typeof document !== 'undefined' && 'ontouchend' in document;
  return platformFromUserAgent(userAgent, supportsTouchEnd);
}
