// What other features may use of the accounts feature; the rest of this folder is its own
// (its testSupport/ is open to other features' tests).
export { AuthContext, useAuth, type AuthContextValue, type UserProfile } from './authContext';
export { endSession } from './endSession';
export { forgetAccount } from './forgetAccount';
