import type { ComponentProps, MouseEvent } from 'react';
import { useNavigate, type NavigateFunction } from 'react-router';
import { mergeClassNames } from '@/kit/mergeClassNames';
import { invokeHost, isDesktopShell } from '@/shell/bridge/hostBridge';

export interface ExternalLinkProps extends ComponentProps<'a'> {
  href: string;
  /** The address the system browser opens in the desktop shell; href unless given. */
  externalUrl?: string;
}

// A link asking for a new browsing context gets one, whatever its origin. Otherwise an address of
// this page's own origin stays in the application, and any other leaves the page for it (in-app
// navigation cannot show another site's page).
function leadInBrowser(href: string, target: string | undefined, navigate: NavigateFunction): void {
  const destination = new URL(href, window.location.href);
  if (target === '_blank') {
    window.open(destination.href, '_blank', 'noopener,noreferrer');
  } else if (destination.origin === window.location.origin) {
    navigate(`${destination.pathname}${destination.search}${destination.hash}`);
  } else {
    window.location.assign(destination.href);
  }
}

/** A link to an outside page: the system browser in the desktop shell, the page's own navigation otherwise. */
export function ExternalLink({
  href,
  externalUrl,
  className,
  onClick,
  target,
  children,
  ...props
}: ExternalLinkProps) {
  const navigate = useNavigate();

  const handleClick = async (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    try {
      onClick?.(event);
      if (isDesktopShell()) {
        try {
          await invokeHost('plugin:opener|open_url', { url: externalUrl ?? href });
          return;
        } catch (error) {
          console.error('Error handling link click:', error);
        }
      }
      leadInBrowser(href, target, navigate);
    } catch (error) {
      console.error('Error handling link click:', error);
    }
  };

  return (
    <a
      href={href}
      target={target}
      className={mergeClassNames('cursor-pointer', className)}
      onClick={(event) => void handleClick(event)}
      {...props}
    >
      {children}
    </a>
  );
}
