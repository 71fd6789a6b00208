// What every benchmark script shares: its "--key=value" arguments and the small statistics it prints.

/** The command line's "--key=value" arguments ("--flag" alone maps to ""). */
export function benchArgs(argv = process.argv.slice(2)): Map<string, string> {
  return new Map(
    argv.map((arg) => {
      const [key, value] = arg.replace(/^--/, '').split('=');
      return [key!, value ?? ''];
    }),
  );
}

export const round1 = (value: number) => Math.round(value * 10) / 10;

export const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
