import { siteConfig } from '@/store/buildSettings';

/** The decorative half of the auth page on large screens. */
export function AuthBrandPanel() {
  return (
    <div className="relative hidden h-full flex-col bg-zinc-900 p-10 text-white lg:flex">
      <div className="flex items-center gap-2 text-lg font-medium">
        <img
          src="/tavrin-ai-box.png"
          alt="Tavrin Logo"
          width={32}
          height={32}
          className="h-8 w-8"
        />
        {siteConfig.siteName}
      </div>
      <blockquote className="mt-auto space-y-2">
        <p className="text-lg">&ldquo;Oh that&rsquo;s pretty cool&rdquo;</p>
        <footer className="text-sm">Google AI Engineer</footer>
      </blockquote>
    </div>
  );
}
