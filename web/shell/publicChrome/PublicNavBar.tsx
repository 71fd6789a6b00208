import { Link } from 'react-router';
import { Button } from '@/kit/Button';
import { useIsMobile } from '@/kit/useIsMobile';
import { ExternalLink } from '@/shell/links/ExternalLink';
import { siteConfig } from '@/store/buildSettings';

/** Header of the public pages: the product web site on the left, sign-in and sign-up on the right. */
export function PublicNavBar() {
  const isMobile = useIsMobile();
  return (
    <nav className="fixed top-0 z-50 h-16 w-full border-b bg-background/95 backdrop-blur supports-[backdrop-filter]:bg-background/60">
      <div className="container flex h-full items-center justify-between">
        <ExternalLink href={siteConfig.siteOrigin} className="flex items-center gap-2">
          <img src="/tavrin-ai-box.png" alt="tavrin Logo" className="h-8 w-8" />
          <span className="text-lg font-semibold">{siteConfig.siteName}</span>
        </ExternalLink>
        <div className="flex items-center gap-2">
          {!isMobile && (
            <Button variant="ghost" asChild>
              <Link to="/auth?mode=login">Sign in</Link>
            </Button>
          )}
          <Button asChild>
            <Link to="/auth?mode=register">Get Started</Link>
          </Button>
        </div>
      </div>
    </nav>
  );
}
