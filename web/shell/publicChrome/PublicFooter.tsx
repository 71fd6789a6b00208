import { Fragment } from 'react';
import { ExternalLink } from '@/shell/links/ExternalLink';
import { siteConfig } from '@/store/buildSettings';

const FOOTER_LINKS = [
  { label: 'Contact', path: '/contact' },
  { label: 'Privacy Policy', path: '/privacy-policy' },
  { label: 'Terms of Service', path: '/terms-of-service' },
] as const;

/** Footer of the public pages: the rights notice and the product web site's contact and legal pages. */
export function PublicFooter() {
  const year = new Date().getFullYear();
  return (
    <footer className="w-full border-t">
      <div className="container flex flex-col items-center gap-4 py-6 text-center text-sm text-muted-foreground md:flex-row md:justify-between md:text-left">
        <p>
          © {year} {siteConfig.siteName}. All rights reserved.
        </p>
        <div className="flex items-center gap-4">
          {FOOTER_LINKS.map((link, index) => (
            <Fragment key={link.path}>
              {index > 0 && (
                <span className="hidden h-4 w-px bg-border sm:block" aria-hidden="true" />
              )}
              <ExternalLink
                href={`${siteConfig.siteOrigin}${link.path}`}
                className="hover:text-foreground"
              >
                {link.label}
              </ExternalLink>
            </Fragment>
          ))}
        </div>
      </div>
    </footer>
  );
}
