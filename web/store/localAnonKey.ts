/**
 * The local stand-in's public client key: the page's default and the key the stand-in takes. A
 * public key, not a secret: a backend hands its own to every visitor of the site.
 */
export const LOCAL_ANON_KEY =
  'eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJpc3MiOiJ0YXZyaW4tbG9jYWwiLCJyZWYiOiJsb2NhbCIsInJvbGUiOiJhbm9uIiwiaWF0IjoxNzY1ODQzMjAwLCJleHAiOjIwODEyMDMyMDB9.local-public-anon-key';
