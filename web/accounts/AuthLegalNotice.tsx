import { ExternalLink } from '@/shell/links/ExternalLink';
import { siteConfig } from '@/store/buildSettings';

export function AuthLegalNotice() {
  return (
    <p className="px-2 text-center text-xs text-muted-foreground">
      By continuing, you acknowledge that you understand and agree to the{' '}
      <ExternalLink
        href={`${siteConfig.siteOrigin}/terms-of-service`}
        className="underline underline-offset-4 hover:text-primary"
      >
        Terms &amp; Conditions
      </ExternalLink>{' '}
      and{' '}
      <ExternalLink
        href={`${siteConfig.siteOrigin}/privacy-policy`}
        className="underline underline-offset-4 hover:text-primary"
      >
        Privacy Policy
      </ExternalLink>
    </p>
  );
}
