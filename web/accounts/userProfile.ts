import type { AuthUser, UserProfile } from './authContext';

export interface SplitName {
  firstName: string;
  lastName: string;
}

/** First and last word of a full name; middle words are dropped. */
export function splitFullName(fullName: string): SplitName {
  const words = fullName.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return { firstName: '', lastName: '' };
  if (words.length === 1) return { firstName: words[0]!, lastName: '' };
  return { firstName: words[0]!, lastName: words[words.length - 1]! };
}

function metadataText(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

export function toUserProfile(user: AuthUser | null | undefined): UserProfile | null {
  if (!user) return null;
  const metadata = (user.user_metadata ?? {}) as Record<string, unknown>;
  let firstName = metadataText(metadata.first_name);
  let lastName = metadataText(metadata.last_name);
  const fullName = metadataText(metadata.full_name);
  if (!firstName && !lastName && fullName) {
    ({ firstName, lastName } = splitFullName(fullName));
  }
  return { first_name: firstName, last_name: lastName, email: user.email ?? '' };
}

/** The analytics person properties of a named profile; none when both names are empty. */
export function personPropertiesOf(
  profile: UserProfile | null,
): { first_name: string; last_name: string; full_name: string } | null {
  if (!profile || (!profile.first_name && !profile.last_name)) return null;
  return {
    first_name: profile.first_name,
    last_name: profile.last_name,
    full_name: `${profile.first_name} ${profile.last_name}`.trim(),
  };
}
