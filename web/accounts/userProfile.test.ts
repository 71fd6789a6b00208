import { describe, expect, it } from 'vitest';
import { makeUser } from './testSupport/fakeAuthBackend';
import { personPropertiesOf, splitFullName, toUserProfile } from './userProfile';

describe('splitFullName', () => {
  it.each([
    ['', '', ''],
    ['   ', '', ''],
    ['Ada', 'Ada', ''],
    ['  Ada   Lovelace ', 'Ada', 'Lovelace'],
    ['Augusta Ada King', 'Augusta', 'King'],
    ['Ada\tByron\nLovelace', 'Ada', 'Lovelace'],
  ])('%j gives %j and %j', (fullName, firstName, lastName) => {
    expect(splitFullName(fullName)).toEqual({ firstName, lastName });
  });
});

describe('toUserProfile', () => {
  it('gives none for no user', () => {
    expect(toUserProfile(null)).toBeNull();
  });

  it.each([
    {
      metadata: { first_name: 'Ada', last_name: 'Lovelace', full_name: 'X Y' },
      names: ['Ada', 'Lovelace'],
    },
    { metadata: { first_name: 'Ada', full_name: 'Grace Hopper' }, names: ['Ada', ''] },
    { metadata: { full_name: 'Grace Brewster Hopper' }, names: ['Grace', 'Hopper'] },
    { metadata: { first_name: '', last_name: '', full_name: '   ' }, names: ['', ''] },
    { metadata: {}, names: ['', ''] },
  ])('metadata $metadata gives $names', ({ metadata, names }) => {
    expect(toUserProfile(makeUser({ user_metadata: metadata }))).toEqual({
      first_name: names[0],
      last_name: names[1],
      email: 'ada@example.com',
    });
  });

  it('gives empty text for a user without an e-mail', () => {
    expect(toUserProfile(makeUser({ email: undefined }))?.email).toBe('');
  });
});

describe('personPropertiesOf', () => {
  it('names a profile with either name and trims the full name; none without names', () => {
    expect(personPropertiesOf({ first_name: 'Ada', last_name: '', email: 'e' })).toEqual({
      first_name: 'Ada',
      last_name: '',
      full_name: 'Ada',
    });
    expect(personPropertiesOf({ first_name: '', last_name: '', email: 'e' })).toBeNull();
  });
});
