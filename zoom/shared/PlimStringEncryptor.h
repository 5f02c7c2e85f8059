#pragma once

#include <juce_cryptography/juce_cryptography.h>

/** Encryption of the forum credentials kept in the settings file: BlowFish in ECB mode over the text's UTF-8
    bytes padded with zeros to whole 8-byte blocks, written as lower-case hexadecimal digits. */
class PlimStringEncryptor : public juce::BlowFish
{
public:
    /** Sets up the cipher from the key's UTF-8 bytes; an empty key is replaced by the credential key. */
    explicit PlimStringEncryptor (const juce::String& key);

    /** The key every user of the stored credentials passes: the build setting KZ_CREDENTIAL_KEY. */
    static juce::String getCredentialKey();

    /** 16 hexadecimal digits per 8-byte block of the text; "" for an empty text. */
    juce::String encrypt (const juce::String& text) const;

    /** The text that encrypt made; "" for an empty text, a length that is not a multiple of 16, a character that
        is not a hexadecimal digit, or decrypted bytes that are not valid UTF-8. */
    juce::String decrypt (const juce::String& hex) const;

private:
    static juce::MemoryBlock keyBytes (const juce::String& key);
    void applyToBlocks (juce::MemoryBlock& data, bool encrypting) const;
};
