import js from '@eslint/js';
import globals from 'globals';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

// The page's folders in layers: each imports only its own folder and the rooms below it, so no
// import runs back up and no circle forms. `app/` (the composition root) may import anything; only
// it composes the features. A feature reaches another feature only through that feature's
// `index.ts` (tests also through its `testSupport/`). The shared test support is open to every room.
const sharedTestSupport = 'testSupport';
const features = ['accounts', 'ai', 'export', 'library', 'settings', 'workspace'];
const below = {
  kit: [],
  store: ['kit'],
  data: ['store', 'kit'],
  shell: ['data', 'store', 'kit'],
  editor: ['shell', 'data', 'store', 'kit'],
  ...Object.fromEntries(
    features.map((feature) => [feature, ['editor', 'shell', 'data', 'store', 'kit']]),
  ),
  [sharedTestSupport]: ['shell', 'data', 'store', 'kit'],
};
const rooms = [...Object.keys(below), 'app'];

function layerRules(room) {
  const allowed = new Set([room, sharedTestSupport, ...below[room]]);
  const patterns = rooms
    .filter((other) => !allowed.has(other))
    .map((other) =>
      features.includes(room) && features.includes(other)
        ? {
            regex: `^@/${other}/(?!testSupport/)`,
            message: `Another feature only through its index: import from '@/${other}'.`,
          }
        : {
            regex: `^@/${other}(/|$)`,
            message: `web/${room}/ may import only ${[...allowed].map((name) => `web/${name}/`).join(', ')} (see web/${room}/README.md).`,
          },
    );
  // Not the shared test support: it is open to every room, and `../testSupport/` is a folder's own.
  const climbedInto = rooms.filter((name) => name !== sharedTestSupport);
  patterns.push({
    regex: `^(\\.\\./)+(${climbedInto.join('|')})(/|$)`,
    message: "Another folder of the page is imported through '@/', so the layers can be checked.",
  });
  // The same for `import()`, which no-restricted-imports does not look at; "/" is written as
  // \x2F because a selector's regular expression cannot hold a slash.
  const dynamicImports = patterns.map(({ regex, message }) => ({
    selector: `ImportExpression[source.value=/${regex.replaceAll('/', '\\x2F')}/]`,
    message,
  }));
  return {
    files: [`web/${room}/**/*.{ts,tsx}`],
    rules: {
      'no-restricted-imports': ['error', { patterns }],
      'no-restricted-syntax': ['error', ...dynamicImports],
    },
  };
}

export default tseslint.config(
  { ignores: ['dist', 'build', 'build-*', 'node_modules', '.data', 'test-artifacts'] },
  {
    files: ['**/*.{ts,tsx}'],
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    languageOptions: {
      ecmaVersion: 2023,
      globals: { ...globals.browser, ...globals.node },
    },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_' },
      ],
    },
  },
  ...Object.keys(below).map(layerRules),
);
