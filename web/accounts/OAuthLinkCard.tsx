import { Copy } from 'lucide-react';
import { Button } from '@/kit/Button';
import { toast } from '@/kit/toastStore';

export interface OAuthLinkCardProps {
  /** The provider's sign-in URL. */
  url: string;
  /** "Google" or "Github". */
  provider: string;
}

async function copyUrl(url: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(url);
    console.log('OAuth URL copied to clipboard');
    toast({
      title: 'URL Copied',
      description: 'The sign-in URL has been copied to your clipboard',
      duration: 1000,
    });
  } catch (error) {
    console.error('Failed to copy URL: ', error);
  }
}

/** The desktop sign-in's notice: the browser should open by itself; the link is there to copy. */
export function OAuthLinkCard({ url, provider }: OAuthLinkCardProps) {
  return (
    <div className="max-w-md space-y-2" data-testid="oauth-link-card">
      <p className="text-lg font-semibold">{`Opening ${provider} Sign In`}</p>
      <p>
        Your browser should open automatically. If it doesn&apos;t, please copy the link below and
        paste it into your browser.
      </p>
      <div className="max-h-20 overflow-auto break-all rounded border bg-muted/50 p-2 text-xs">
        {url}
      </div>
      <div className="flex justify-end">
        <Button type="button" variant="outline" size="sm" onClick={() => void copyUrl(url)}>
          <Copy />
          Copy URL
        </Button>
      </div>
    </div>
  );
}
