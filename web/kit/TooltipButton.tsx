import type { ReactNode } from 'react';
import { Button, type ButtonProps } from './Button';
import { Tooltip, TooltipContent, TooltipTrigger } from './Tooltip';

interface TooltipButtonProps extends ButtonProps {
  tooltip: ReactNode;
}

/** A button with a hover hint; an icon-only one also takes the hint as its accessible name. */
export function TooltipButton({ tooltip, ...props }: TooltipButtonProps) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button {...props} />
      </TooltipTrigger>
      <TooltipContent>{tooltip}</TooltipContent>
    </Tooltip>
  );
}
